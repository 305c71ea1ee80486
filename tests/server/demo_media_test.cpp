// Every attachment of the demo's messages can be downloaded, so that a new
// user's demo opens and plays them.
#include <gtest/gtest.h>

#include <string>

#include "server/demo_data.hpp"
#include "server/file_store.hpp"
#include "server/message_store.hpp"
#include "server/stand_in_server.hpp"

namespace tavrin_test {
namespace demo_media_test {
namespace {

TEST(DemoMedia, EveryAttachmentHasItsBytesAndThumbnail) {
  StandInServer server;
  seed_demo_data(server.state());
  int attachments = 0;
  server.state().with([&](StateData& data) {
    const auto& files = data.area<FileData>().files;
    for (const StoredMessage& message : data.area<MessageData>().messages) {
      for (const StoredAttachment& attachment : message.attachments) {
        ++attachments;
        SCOPED_TRACE(attachment.original_name);
        const auto stored = files.find(attachment.filename);
        ASSERT_NE(stored, files.end());
        EXPECT_FALSE(stored->second.bytes->empty());
        if (attachment.thumb_filename) {
          EXPECT_TRUE(files.contains("thumbs/" + *attachment.thumb_filename));
        }
        // The clips are MP4 files a player opens ("ftyp" box first), of the
        // size their message names.
        if (attachment.mime_type == "video/mp4" || attachment.mime_type == "audio/mp4") {
          EXPECT_EQ(stored->second.bytes->substr(4, 4), "ftyp");
          EXPECT_EQ(static_cast<std::int64_t>(stored->second.bytes->size()), attachment.size);
        }
      }
    }
  });
  EXPECT_GE(attachments, 5);
}

}  // namespace
}  // namespace demo_media_test
}  // namespace tavrin_test

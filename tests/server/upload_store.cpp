#include "server/upload_store.hpp"

#include "server/state_codec.hpp"

namespace tavrin_test {

TAVRIN_STATE_FIELDS(FinishedUpload, id, size, checksum, message_id, stored_name)
// An upload in progress dies with the server that received its chunks: the
// client starts it again. The settings are switches of tests.
TAVRIN_STATE_AREA(UploadData, finished, aborted, next_id)

}  // namespace tavrin_test

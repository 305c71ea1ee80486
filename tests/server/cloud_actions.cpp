// The file-cloud actions: status, folder pages, search, thumbnails, new
// folders, and moving items between the cloud and a chat. A copy or a share
// posts a message whose context carries the item's card, and goes out as the
// live event a real server sends.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/action_values.hpp"
#include "server/cloud_store.hpp"
#include "server/conversation_store.hpp"
#include "server/default_handlers.hpp"
#include "server/message_store.hpp"

namespace tavrin_test {
namespace cloud_actions {
namespace {

using nlohmann::json;

constexpr const char* kModule = "messenger-external";
constexpr std::int64_t kDefaultLimit = 50;

// The texts of the real server, which the client's catalogue knows.
constexpr const char* kNoCloud = "You do not have permission to use the File Cloud.";
constexpr const char* kBridgeDown = "The File Cloud connection is switched off on this server.";

// Given for missing items and also for items the user cannot reach, so the answer does not tell
// the two apart.
ActionResult item_not_found() {
  return ActionResult::error(404, "This file or folder is not available.");
}
// Used when the account lacks a right, or when the user can reach an item but may not change it.
ActionResult not_allowed() {
  return ActionResult::error(403, "You do not have permission for this cloud action.");
}
ActionResult invalid_id() { return ActionResult::error(400, "Invalid ID."); }
ActionResult cannot_send() { return ActionResult::error(403, "Cannot send to this conversation."); }

// Refusing "/" keeps a name from spelling a path, and "." and ".." are refused as whole names
// only: "a..b" is accepted.
bool valid_item_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// A filter such as "image/" or "image/*" takes the whole family, else the exact type.
bool mime_matches(const std::string& mime_type, const std::optional<std::string>& filter) {
  if (!filter || filter->empty()) return true;
  std::string prefix = *filter;
  if (prefix.ends_with("*")) prefix.pop_back();
  if (prefix.ends_with("/")) return mime_type.starts_with(prefix);
  return mime_type == *filter;
}

// Counts UTF-8 code points by skipping continuation bytes, whose top two bits are 10. "é" is the
// bytes C3 A9 and counts as one, where size() would say two.
std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Any reason other than the two named ones gets the text about the content type.
const char* copy_refusal_text(const std::string& reason) {
  if (reason == "too_large")
    return "This file is too large for an attachment. Send it as a share instead.";
  if (reason == "extension")
    return "Files of this kind cannot be sent in the messenger. Send it as a share instead.";
  return "The content of this file is not a type the messenger accepts. Send it as a share "
         "instead.";
}

// The page of `all` from `offset`; a negative limit means no bound.
template <class T>
std::vector<T> page_of(const std::vector<T>& all, std::int64_t offset, std::int64_t limit) {
  // An offset beyond the end is clamped to the size and gives an empty page, and a negative one
  // starts at 0. With 7 items, offset 5 and limit 50, the page is items 5 and 6.
  const auto first = static_cast<std::size_t>(
      std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(all.size())));
  std::size_t last = all.size();
  // The limits passed in come from query_int and have at most 18 digits, so this sum does not wrap
  // where size_t has 64 bits.
  if (limit >= 0) last = std::min(last, first + static_cast<std::size_t>(limit));
  return std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(first),
                        all.begin() + static_cast<std::ptrdiff_t>(last));
}

// Text that is no integer counts as absent, so "limit=abc" gets the fallback and no error.
std::int64_t query_number(const ActionContext& ctx, const char* key, std::int64_t fallback) {
  return query_int(ctx, key).value_or(fallback);
}

// Kept apart from ActionResult because cloud_thumb has to turn the same refusal into a
// RawResponse. The text is not owned; it points to one of the constants above.
struct Refusal {
  unsigned status;
  const char* text;
};

// Why the user may not use the cloud at all right now, if they may not.
std::optional<Refusal> cloud_refusal(const CloudData& cloud, std::int64_t user_id) {
  // The switched-off cloud is reported first, so in that case even a user without an account gets
  // the 503 and not the 403.
  if (!cloud.available) return Refusal{503, kBridgeDown};
  const CloudAccount* account = cloud.account(user_id);
  if (!account || !account->view) return Refusal{403, kNoCloud};
  return std::nullopt;
}

// Runs `change` under the state lock with the user's account; events it adds
// go out once the lock is released.
template <class Change>
ActionResult with_account(ActionContext& ctx, Change&& change) {
  // Declared outside the lambda because it must outlive the lock. After a refusal it is empty, and
  // emit then sends nothing.
  PendingEvents pending;
  ActionResult result = ctx.state.with([&](StateData& data) -> ActionResult {
    auto& cloud = data.area<CloudData>();
    if (const auto refusal = cloud_refusal(cloud, ctx.user->id))
      return ActionResult::error(refusal->status, refusal->text);
    // cloud_refusal has just ruled out a null account, so the dereference holds. It must stay
    // behind that check.
    return change(data, cloud, *cloud.account(ctx.user->id), pending);
  });
  pending.emit(ctx.events);
  return result;
}

// ---- status and browsing ----

ActionResult cloud_status(ActionContext& ctx) {
  // Does not go through with_account, so a user without cloud rights gets a status answer instead
  // of a 403, and a switched-off cloud is reported without a 503.
  return ctx.state.with([&](StateData& data) {
    return ActionResult::ok(cloud_status_json(data.area<CloudData>(), ctx.user->id));
  });
}

// Filters the folder's children first and cuts the page afterwards. Folders and files share one
// offset and limit, and the page is split into the two lists only at the end.
ActionResult cloud_list(ActionContext& ctx) {
  const std::int64_t folder_id = query_number(ctx, "folder_id", 0);
  const std::int64_t limit = query_number(ctx, "limit", kDefaultLimit);
  const std::int64_t offset = query_number(ctx, "offset", 0);
  const auto search = ctx.param("search");
  const auto mime_filter = ctx.param("mime_filter");
  return with_account(
      ctx, [&](StateData&, CloudData& cloud, const CloudAccount&, PendingEvents&) -> ActionResult {
        // Folder 0, the default, is the top level and has no item of its own to check.
        if (folder_id > 0) {
          const CloudItem* folder = cloud.find(folder_id);
          if (!folder || !folder->is_folder || !cloud.access(*folder, ctx.user->id))
            return item_not_found();
        }
        std::vector<const CloudItem*> shown;
        std::int64_t folders = 0;
        for (const CloudItem* item : cloud.children(folder_id, ctx.user->id)) {
          if (search && !contains_ignoring_ascii_case(item->name, *search)) continue;
          // Folders skip the type filter, so a user looking for images can still walk down into
          // subfolders. The name search above applies to both kinds.
          if (!item->is_folder && !mime_matches(item->mime_type, mime_filter)) continue;
          if (item->is_folder) ++folders;
          shown.push_back(item);
        }
        json breadcrumb = json::array();
        for (const CloudItem* step : cloud.path_to(folder_id, ctx.user->id))
          breadcrumb.push_back({{"id", step->id}, {"name", step->name}});
        json folder_list = json::array();
        json file_list = json::array();
        // The looser form depends on the item's id and not on its place in the page, so an item
        // looks the same on whichever page it lands.
        for (const CloudItem* item : page_of(shown, offset, limit)) {
          // Every third item travels in the server's looser forms.
          const bool lenient = item->id % 3 == 0;
          if (item->is_folder)
            folder_list.push_back(cloud_folder_json(*item, ctx.user->id, lenient));
          else
            file_list.push_back(cloud_file_json(cloud, *item, ctx.user->id, lenient));
        }
        // The totals count what passed the filters, before paging: 13 shown items with 3 folders
        // give 3 and 10 on each page. Limit and offset are echoed as they were read, without the
        // clamping done by page_of.
        return ActionResult::ok({{"folder_id", folder_id},
                                 {"breadcrumb", breadcrumb},
                                 {"folders", folder_list},
                                 {"files", file_list},
                                 {"total_folders", folders},
                                 {"total_files", static_cast<std::int64_t>(shown.size()) - folders},
                                 {"limit", std::to_string(limit)},
                                 {"offset", std::to_string(offset)}});
      });
}

ActionResult cloud_search(ActionContext& ctx) {
  const std::string query = ctx.param("q").value_or("");
  const std::int64_t limit = query_number(ctx, "limit", kDefaultLimit);
  const std::int64_t offset = query_number(ctx, "offset", 0);
  const auto mime_filter = ctx.param("mime_filter");
  return with_account(
      ctx, [&](StateData&, CloudData& cloud, const CloudAccount&, PendingEvents&) -> ActionResult {
        // An empty query lists every file; a single character is refused.
        if (character_count(query) == 1)
          return ActionResult::error(400, "Please enter at least two characters.");
        std::vector<const CloudItem*> hits;
        // Looks through all files the user can reach, in whatever folder they lie, where the
        // search in cloud_list stays within one folder. Folders are not among the hits.
        for (const CloudItem* file : cloud.reachable_files(ctx.user->id)) {
          if (contains_ignoring_ascii_case(file->name, query) &&
              mime_matches(file->mime_type, mime_filter))
            hits.push_back(file);
        }
        json files = json::array();
        for (const CloudItem* file : page_of(hits, offset, limit))
          files.push_back(cloud_file_json(cloud, *file, ctx.user->id));
        // The total counts the hits before paging and travels as a string, so a client can tell
        // that more pages follow.
        return ActionResult::ok(
            {{"query", query}, {"files", files}, {"total", std::to_string(hits.size())}});
      });
}

// Raw bytes without envelope; refusals still come as the error envelope.
RawResponse cloud_thumb(ActionContext& ctx) {
  // Writes the error envelope by hand, because a raw handler returns its bytes directly and not as
  // an ActionResult.
  const auto refused = [](unsigned status, const char* text) {
    return RawResponse{status,
                       "application/json; charset=utf-8",
                       json{{"success", false}, {"error", text}}.dump(),
                       {}};
  };
  const auto file_id = query_int(ctx, "file_id");
  return ctx.state.with([&](StateData& data) -> RawResponse {
    const auto& cloud = data.area<CloudData>();
    // with_account returns an ActionResult, so this handler has to make the same check itself.
    if (const auto refusal = cloud_refusal(cloud, ctx.user->id))
      return refused(refusal->status, refusal->text);
    // An unreadable id becomes a null file and joins the other cases that give the 404: an unknown
    // id, a folder, a file out of reach and a file without a thumbnail.
    const CloudItem* file = file_id ? cloud.find(*file_id) : nullptr;
    if (!file || file->is_folder || !cloud.access(*file, ctx.user->id) || !file->thumbnail)
      return refused(404, "There is no preview for this file.");
    return RawResponse{200, "image/png", *file->thumbnail, {}};
  });
}

ActionResult cloud_mkdir(ActionContext& ctx) {
  const std::string name = body_text(ctx, "name").value_or("");
  const std::int64_t parent_id = body_int(ctx, "parent_id").value_or(0);
  return with_account(
      ctx,
      [&](StateData&, CloudData& cloud, const CloudAccount& account,
          PendingEvents&) -> ActionResult {
        // The right is checked before the name and the parent, so a user without it gets the 403
        // whatever else is wrong.
        if (!account.mkdir) return not_allowed();
        if (!valid_item_name(name)) return ActionResult::error(400, "Please enter a name.");
        std::int64_t owner = ctx.user->id;
        if (parent_id > 0) {
          const CloudItem* parent = cloud.find(parent_id);
          if (!parent || !parent->is_folder || !cloud.access(*parent, ctx.user->id))
            return item_not_found();
          // Being able to open a folder is not enough to create something in it.
          if (!cloud.may_change(*parent, ctx.user->id)) return not_allowed();
          // A new folder inside someone else's folder belongs to that folder's owner: when user 5
          // creates one in a folder of user 2, the owner is 2. The free name is then looked for
          // among that owner's items as well.
          owner = parent->owner_id;
        }
        // Read once, so created_at and updated_at of the new folder are equal.
        const std::string now = server_time_now();
        // A taken name gets a number, as the cloud's own web view does.
        const CloudItem& folder = cloud.add({.is_folder = true,
                                             .owner_id = owner,
                                             .parent_id = parent_id,
                                             .name = cloud.free_name(owner, parent_id, name),
                                             .created_at = now,
                                             .updated_at = now});
        return ActionResult::ok({{"folder", cloud_folder_json(folder, ctx.user->id)}});
      });
}

// ---- items through chats ----

// Stores the message, queues its live event and returns it as the answers show it.
json post_message(StateData& data, PendingEvents& pending, StoredMessage message) {
  // Both the live event and the answer are built from the stored copy and not from the argument,
  // which has been moved from. The event is only queued here; with_account sends it after the lock
  // is released.
  const StoredMessage& stored = data.area<MessageData>().add(std::move(message));
  pending.add("messenger-message", live_message_json(stored, data));
  return message_json(stored, data);
}

ActionResult cloud_attach(ActionContext& ctx) {
  const auto file_id = body_int(ctx, "file_id");
  const auto conversation_id = body_int(ctx, "conversation_id");
  const std::string caption = body_text(ctx, "caption").value_or("");
  // Both ids are checked before the lock is taken, so the lambda can dereference them freely.
  if (!file_id) return invalid_id();
  if (!conversation_id) return ActionResult::error(400, "Invalid conversation.");
  return with_account(
      ctx,
      [&](StateData& data, CloudData& cloud, const CloudAccount& account,
          PendingEvents& pending) -> ActionResult {
        const CloudItem* file = cloud.find(*file_id);
        if (!file || file->is_folder || !cloud.access(*file, ctx.user->id)) return item_not_found();
        // Comes after the file check, so a file out of reach gives 404 even when the conversation
        // is also wrong.
        if (!is_participant(data, *conversation_id, ctx.user->id)) return cannot_send();
        // Sending a copy hands the file's content to others, so the right to download is needed
        // along with the right to send copies.
        if (!account.send_copy || !account.download)
          return ActionResult::error(403, "You do not have permission to send this file.");
        if (const auto refusal = copy_refusal(cloud, *file))
          return ActionResult::error(400, copy_refusal_text(*refusal));
        auto& store = data.area<MessageData>();
        StoredMessage message{.conversation_id = *conversation_id,
                              .user_id = ctx.user->id,
                              .type = "file",
                              .body = caption,
                              .created_at = server_time_now()};
        // The stored name joins the file's id and the next attachment id: file 7 with next id 12
        // becomes "cloud-7-12". The name the file has in the cloud is kept as original_name.
        message.attachments.push_back(
            {.filename = "cloud-" + std::to_string(file->id) + "-" +
                         std::to_string(store.next_attachment_id),
             .original_name = file->name,
             .mime_type = file->mime_type,
             .size = file->size,
             .width = file->width,
             .height = file->height,
             .caption = caption.empty() ? std::nullopt : std::optional<std::string>(caption)});
        // A copy gives nobody access to the cloud item, so the card is made without a grant.
        // cloud_share passes its grant at this place.
        message.context = cloud_card_json(*file, std::nullopt).dump();
        return ActionResult::ok(post_message(data, pending, std::move(message)));
      });
}

// Who among the chat's other members got the item, who may not reach the
// cloud, and for whom it failed (no cloud at all).
struct ShareOutcome {
  std::vector<std::int64_t> shared_with;
  std::vector<std::int64_t> without_right;
  std::vector<std::int64_t> failed;
};

// Gives each member a grant of their own and changes the item in place. Every member except the
// sharer and the owner ends up in exactly one of the three lists.
ShareOutcome grant_to_members(StateData& data, CloudData& cloud, CloudItem& item,
                              std::int64_t conversation_id, std::int64_t sharer,
                              const CloudGrant& grant) {
  ShareOutcome outcome;
  for (const std::int64_t member : participant_ids(data, conversation_id)) {
    // These two need no grant and appear in none of the lists. cloud_share relies on that to
    // notice that there was nobody to share with.
    if (member == sharer || member == item.owner_id) continue;
    const CloudAccount* account = cloud.account(member);
    if (!account) {
      outcome.failed.push_back(member);
      continue;
    }
    if (!account->view) {
      outcome.without_right.push_back(member);
      continue;
    }
    // Removing the old grant first keeps one per member, so the latest share decides: sharing
    // again with "view" replaces an earlier "edit".
    std::erase_if(item.grants, [&](const CloudGrant& g) { return g.user_id == member; });
    // The grant passed in is a template without a member, so each one gets a copy with the user_id
    // filled in.
    CloudGrant given = grant;
    given.user_id = member;
    item.grants.push_back(given);
    outcome.shared_with.push_back(member);
  }
  return outcome;
}

ActionResult cloud_share(ActionContext& ctx) {
  const std::string item_type = body_text(ctx, "item_type").value_or("");
  const auto item_id = body_int(ctx, "item_id");
  const auto conversation_id = body_int(ctx, "conversation_id");
  const std::string permission = body_text(ctx, "permission").value_or("view");
  const auto expires_at = body_text(ctx, "expires_at");
  if (!item_id) return invalid_id();
  // A missing item_type became an empty string and is refused here, while a missing permission has
  // already become "view".
  if (item_type != "file" && item_type != "folder")
    return ActionResult::error(400, "Invalid type.");
  if (permission != "view" && permission != "edit")
    return ActionResult::error(400, "Invalid type.");
  if (!conversation_id) return ActionResult::error(400, "Invalid conversation.");
  return with_account(
      ctx,
      [&](StateData& data, CloudData& cloud, const CloudAccount& account,
          PendingEvents& pending) -> ActionResult {
        if (!account.can_share || !account.share) return not_allowed();
        // Not const, because the grants are added to the stored item itself.
        CloudItem* item = cloud.find(*item_id);
        // The type sent must fit the item: a folder's id sent with "file" gives the same 404 as an
        // unknown id.
        if (!item || item->is_folder != (item_type == "folder") ||
            !cloud.access(*item, ctx.user->id))
          return item_not_found();
        if (!cloud.may_change(*item, ctx.user->id)) return not_allowed();
        if (!is_participant(data, *conversation_id, ctx.user->id)) return cannot_send();
        const CloudGrant grant{.permission = permission, .expires_at = expires_at};
        // Grants are written before the two refusals below. Both of those require shared_with to
        // be empty, which means that no grant was stored, so a refused share leaves the item as it
        // was.
        const ShareOutcome outcome =
            grant_to_members(data, cloud, *item, *conversation_id, ctx.user->id, grant);
        // All three lists are empty when the chat has no members besides the sharer and the item's
        // owner.
        if (outcome.shared_with.empty() && outcome.without_right.empty() && outcome.failed.empty())
          return ActionResult::error(
              400, "There is nobody in this conversation to share the file with.");
        // There were other members, but none got a grant. If at least one did, the share goes
        // ahead and the answer lists those left out.
        if (outcome.shared_with.empty())
          return ActionResult::error(403, "None of the participants can access the File Cloud.");
        StoredMessage message{.conversation_id = *conversation_id,
                              .user_id = ctx.user->id,
                              .body = item->name,
                              .created_at = server_time_now()};
        // The card gets the template grant, with the permission and expiry that hold for all
        // members and no single member's id.
        message.context = cloud_card_json(*item, grant).dump();
        json without_right = json::array();  // this list arrives with ids as strings
        for (const auto id : outcome.without_right) without_right.push_back(std::to_string(id));
        return ActionResult::ok({{"message", post_message(data, pending, std::move(message))},
                                 {"shared_with", outcome.shared_with},
                                 {"without_right", without_right},
                                 {"failed", outcome.failed}});
      });
}

// Attachments of deleted messages are not found, and neither are those in conversations the user
// is not part of. The pointer leads into the message store, so it must be used under the same lock
// and before a message is added.
const StoredAttachment* find_attachment(StateData& data, std::int64_t attachment_id,
                                        std::int64_t user_id) {
  for (const auto& message : data.area<MessageData>().messages) {
    if (message.deleted) continue;
    for (const auto& attachment : message.attachments) {
      if (attachment.id == attachment_id && is_participant(data, message.conversation_id, user_id))
        return &attachment;
    }
  }
  return nullptr;
}

ActionResult cloud_save(ActionContext& ctx) {
  const auto attachment_id = body_int(ctx, "attachment_id");
  const std::int64_t folder_id = body_int(ctx, "folder_id").value_or(0);
  const auto wanted_name = body_text(ctx, "name");
  if (!attachment_id) return invalid_id();
  return with_account(
      ctx,
      [&](StateData& data, CloudData& cloud, const CloudAccount& account,
          PendingEvents&) -> ActionResult {
        if (!account.save || !account.upload) return not_allowed();
        const StoredAttachment* attachment = find_attachment(data, *attachment_id, ctx.user->id);
        if (!attachment) return item_not_found();
        std::int64_t owner = ctx.user->id;
        if (folder_id > 0) {
          const CloudItem* folder = cloud.find(folder_id);
          if (!folder || !folder->is_folder || !cloud.access(*folder, ctx.user->id))
            return item_not_found();
          if (!cloud.may_change(*folder, ctx.user->id)) return not_allowed();
          owner = folder->owner_id;
        }
        // The original name steps in only when no name was sent. A name sent as an empty string is
        // kept and refused by the next check.
        const std::string name = wanted_name.value_or(attachment->original_name);
        if (!valid_item_name(name)) return ActionResult::error(400, "Please enter a name.");
        // The limit is inclusive: a file of exactly that size is accepted.
        if (attachment->size > cloud.limits.cloud_max_file_bytes)
          return ActionResult::error(413, "This file is larger than the File Cloud accepts.");
        // The room is charged to the owner of the target folder, who need not be the caller. An
        // owner without an account gets the same 507 as a full one.
        const CloudAccount* owner_account = cloud.account(owner);
        // With a quota of 100 bytes and 90 used, a file of 10 still fits and one of 11 is refused.
        if (!owner_account ||
            cloud.used_bytes(owner) + attachment->size > owner_account->quota_bytes)
          return ActionResult::error(
              507,
              "There is not enough room left in your File Cloud. Free up space or ask for more.");
        const std::string now = server_time_now();
        const CloudItem& file = cloud.add({.owner_id = owner,
                                           .parent_id = folder_id,
                                           .name = cloud.free_name(owner, folder_id, name),
                                           .mime_type = attachment->mime_type,
                                           .size = attachment->size,
                                           .width = attachment->width,
                                           .height = attachment->height,
                                           .created_at = now,
                                           .updated_at = now});
        // Built after the file was added. The quota shown is the caller's own, even when the file
        // went into another owner's folder.
        return ActionResult::ok({{"file", cloud_file_json(cloud, file, ctx.user->id)},
                                 {"quota", cloud_quota_json(cloud, ctx.user->id)}});
      });
}

}  // namespace
}  // namespace cloud_actions

void register_cloud_actions(ActionRegistry& actions) {
  using namespace cloud_actions;
  // Each action here needs a signed-in user, since the handlers read ctx.user->id without a null
  // test.
  const auto add = [&](const char* action, ActionResult (*handler)(ActionContext&)) {
    actions.add(kModule, action, {true, handler});
  };
  add("cloud_status", cloud_status);
  add("cloud_list", cloud_list);
  add("cloud_search", cloud_search);
  // Registered without the helper because this handler returns a RawResponse: it goes into
  // raw_handler, and the ordinary handler stays null.
  actions.add(kModule, "cloud_thumb",
              {.needs_auth = true, .handler = nullptr, .raw_handler = cloud_thumb});
  add("cloud_mkdir", cloud_mkdir);
  add("cloud_attach", cloud_attach);
  add("cloud_share", cloud_share);
  add("cloud_save", cloud_save);
}

}  // namespace tavrin_test

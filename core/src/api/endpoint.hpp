#pragma once
// What every endpoint family builds on. An endpoint is a free function taking
// the client first (`api::send_message(client, ...)`), so each family keeps its
// own header and new families never touch the request path's class.
#include "net/api_client.hpp"

namespace tavrin_core::api {

using net::api_client::ApiClient;
using net::api_client::ApiError;
using net::api_client::ApiResult;
using net::api_client::Json;
using net::api_client::MultipartField;
using net::api_client::MultipartFile;
using net::api_client::Query;
using net::api_client::QueryPair;

}  // namespace tavrin_core::api

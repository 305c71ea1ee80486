#pragma once
// The objects that cross the boundary as handles.
#include "ffi/client.hpp"
#include "ffi/web_socket.hpp"

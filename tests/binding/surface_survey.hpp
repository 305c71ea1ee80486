#pragma once
// Every operation entry called once with harmless arguments (the survey itself
// is generated from the interface definition).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "binding_test_support.hpp"

namespace tavrin_test {

struct SurveyAnswer {
  std::string operation;
  std::string entry;
  int code = 0;
  std::string text;  // of code 2
};

// One object of each kind, for a server that refuses every connection.
class SurveyObjects {
 public:
  SurveyObjects() {
    KoreCallStatus status = fresh_status();
    client_ =
        xbind_tavrin_core_fn_constructor_fficlient_new(core_buffer("http://127.0.0.1:9"), &status);
    socket_ = xbind_tavrin_core_fn_constructor_ffiwebsocket_new(core_buffer("ws://127.0.0.1:9/ws"),
                                                                core_buffer(""), &status);
  }
  SurveyObjects(const SurveyObjects&) = delete;
  SurveyObjects& operator=(const SurveyObjects&) = delete;
  ~SurveyObjects() {
    KoreCallStatus status = fresh_status();
    xbind_tavrin_core_fn_free_fficlient(client_, &status);
    xbind_tavrin_core_fn_free_ffiwebsocket(socket_, &status);
  }
  void* clone_fficlient() const {
    KoreCallStatus status = fresh_status();
    return xbind_tavrin_core_fn_clone_fficlient(client_, &status);
  }
  void* clone_ffiwebsocket() const {
    KoreCallStatus status = fresh_status();
    return xbind_tavrin_core_fn_clone_ffiwebsocket(socket_, &status);
  }

 private:
  void* client_ = nullptr;
  void* socket_ = nullptr;
};

inline KoreBuffer survey_buffer(std::initializer_list<std::uint8_t> bytes) {
  return core_buffer(Bytes(bytes));
}

inline void release_survey_result(KoreBuffer buffer) { (void)take_bytes(buffer); }

inline SurveyAnswer survey_answer(const char* operation, const char* entry,
                                  KoreCallStatus& status) {
  SurveyAnswer answer{operation, entry, status.code, {}};
  if (status.code == 2) answer.text = take_text(status.error_buf);
  if (status.code == 1) (void)take_bytes(status.error_buf);
  return answer;
}

// Generated: every constructor-less entry except FfiWebSocket.start, which
// starts a connection thread and has tests of its own.
std::vector<SurveyAnswer> survey_surface(const SurveyObjects& objects);

}  // namespace tavrin_test

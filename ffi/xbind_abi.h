/* The C-level types of the core's call boundary, shared by libtavrin_core.so
 * and the application's binding. Layouts are part of the contract: change
 * nothing here without raising the contract version. */
#ifndef TAVRIN_XBIND_ABI_H
#define TAVRIN_XBIND_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Memory is always allocated and released by the core. */
typedef struct KoreBuffer {
  uint64_t capacity;
  uint64_t len;
  uint8_t* data;
} KoreBuffer;

/* A view of the application's bytes that the core copies from. */
typedef struct ForeignBytes {
  int32_t len;
  const uint8_t* data;
} ForeignBytes;

/* code: 0 success, 1 typed error (error_buf holds it), 2 internal failure
 * (error_buf holds the UTF-8 text). The caller zeroes it before every call. */
typedef struct KoreCallStatus {
  int8_t code;
  KoreBuffer error_buf;
} KoreCallStatus;

#define XBIND_CALL_SUCCESS 0
#define XBIND_CALL_ERROR 1
#define XBIND_CALL_PANIC 2
#define XBIND_CONTRACT_VERSION 26u

#ifdef __cplusplus
}
#endif

#endif

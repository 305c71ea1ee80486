#pragma once
// Unlocking the window by the device owner (fingerprint or account password).
// The Linux desktop offers no such check to applications, so it reports "not
// available": the biometric switch stays off and a lock lifts at once.
namespace tavrin_app::owner_check {

inline bool available() { return false; }

}  // namespace tavrin_app::owner_check

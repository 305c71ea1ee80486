#include "session/session_model.hpp"

namespace tavrin_app {

void SessionModel::liveConnectionChanged(bool connected) { setWsConnected(connected); }

}  // namespace tavrin_app

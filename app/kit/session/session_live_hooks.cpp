// Stand-ins for the live connection's start and end, until the live
// supervision provides them; replace this file with it.
#include "session/session_model.hpp"

namespace tavrin_app {

void SessionModel::startLive() {}

void SessionModel::stopLive() {}

}  // namespace tavrin_app

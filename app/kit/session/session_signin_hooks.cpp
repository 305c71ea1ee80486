// Saved servers and the revocation catch-up as sign-in uses them. Interim
// definitions: the restore and sign-out work brings the real ones (with the
// revocation queue) and replaces this file.
#include "session/session_model.hpp"

namespace tavrin_app {

void SessionModel::rememberServer(const QString& server) {
  if (server.isEmpty() || servers().contains(server)) return;
  setServers(servers() + QStringList{server});
  saveServers();
}

void SessionModel::saveServers() { settings().setValue(kServersKey, servers()); }

// Nothing is queued for revocation yet.
void SessionModel::widerrufeNachholen() {}

}  // namespace tavrin_app

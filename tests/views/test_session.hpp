#pragma once
// A session the view tests put into any state by hand. Its operations only
// record that they were called (name and arguments, in order), so a test sees
// which button reaches which operation without a server.
#include <QVariantList>

#include "session/session_model.hpp"

namespace tavrin_app::testing {

class TestSession : public SessionModel {
  Q_OBJECT
  Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

 public:
  using SessionModel::SessionModel;

  QVariantList calls() const { return calls_; }
  Q_INVOKABLE void clearCalls();

  // The operations the screens call.
  Q_INVOKABLE void login(const QString& server, const QString& username, const QString& password,
                         const QString& totpCode);
  Q_INVOKABLE void discover(const QString& server) { record({"discover", server}); }
  Q_INVOKABLE void freigabeErneuern() { record({"freigabeErneuern"}); }
  Q_INVOKABLE void codeStattHandy() { record({"codeStattHandy"}); }
  Q_INVOKABLE void anmeldungZuruecksetzen() { record({"anmeldungZuruecksetzen"}); }
  Q_INVOKABLE void restoreSession() { record({"restoreSession"}); }
  Q_INVOKABLE void logout() { record({"logout"}); }
  Q_INVOKABLE void unlock() { record({"unlock"}); }
  Q_INVOKABLE void becameActive() { record({"becameActive"}); }

  // The states.
  Q_INVOKABLE void signIn();
  Q_INVOKABLE void signOut() { setSignedIn(std::nullopt, nullptr); }
  Q_INVOKABLE void setLockedState(bool locked) { setLocked(locked); }
  Q_INVOKABLE void setSwitchingState(bool switching) { setSwitching(switching); }
  // "leitung" or "schluesselbund".
  Q_INVOKABLE void setTrouble(bool gestoert, const QString& stoerung);
  Q_INVOKABLE void setSavedSession(bool saved) { setHatGespeicherteSitzung(saved); }
  Q_INVOKABLE void setLiveHint(const QString& text) { setLiveHinweis(text); }
  Q_INVOKABLE void setRestoring(bool running) { setStelltWiederHer(running); }
  Q_INVOKABLE void setStartRestoring(bool running) { setStelltBeimStartWiederHer(running); }
  Q_INVOKABLE void setServer(const QString& url) { setServerURL(url); }
  Q_INVOKABLE void setSavedServers(const QStringList& servers) { setServers(servers); }
  Q_INVOKABLE void setWorking(bool working) { setIsWorking(working); }
  Q_INVOKABLE void setServerFound(const QString& companyName, const QVariant& logoUrl,
                                  const QString& primaryColour = {});
  // A case name of the second-factor state, or empty for none.
  Q_INVOKABLE void setSecondFactor(const QString& name);
  // The server turned down a second-factor step with this state.
  Q_INVOKABLE void rejectSecondFactor(const QString& name);
  Q_INVOKABLE void setPhonePossible(bool possible) { setHandyMoeglich(possible); }
  Q_INVOKABLE void setApproval(const QString& numberText, const QString& codeGrouped,
                               const QString& qr);
  Q_INVOKABLE void clearApproval() { setFreigabe(std::nullopt); }
  Q_INVOKABLE void setApprovalExpired(bool expired) { setFreigabeAbgelaufen(expired); }
  Q_INVOKABLE void setApprovalConfirmed(bool confirmed) { setFreigabeBestaetigt(confirmed); }

 signals:
  void callsChanged();

 private:
  void record(QVariantList call);

  QVariantList calls_;
};

}  // namespace tavrin_app::testing

// The secure chat goes on after its user signs in anew: Anna and Ben write
// each other from two installations over the stand-in server; Ben signs out
// and in again, and removes his server and adds it again. His installation
// keeps its one device account, makes sure the server knows it under the new
// sign-in, and receives what Anna wrote meanwhile; every message arrives
// once and stands in both histories. Where the server misses the account
// anyway (a check at the start that failed, an account it no longer finds
// for the device) the chat publishes the keys again and goes on, without a
// word to the user. Real sessions, keyring, core and server.
// Before Qt: glib names a member "signals".
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QFile>
#include <QPointer>
#include <QtTest>

#include "chat/chat_model.hpp"
#include "chat/thread_model.hpp"
#include "e2e_welt.hpp"
#include "secure/secure_chat_model.hpp"
#include "server/e2e_store.hpp"
#include "server/signin_store.hpp"
#include "session_test_support.hpp"

namespace e2e_neue_anmeldung_test {

using tavrin_app::E2EChatService;
using tavrin_app::SecureChatModel;
using tavrin_app::SessionModel;
using Phase = E2EChatService::Phase;
using e2e_test::texte;

namespace {

constexpr const char* kBensPasswort = "ben-pw";

// One side of the chat: whose session, who writes and to whom.
struct Seite {
  SessionModel* session = nullptr;
  std::int64_t ich = 0;
  std::int64_t partner = 0;
};

class E2ENeueAnmeldungTest : public QObject {
  Q_OBJECT

 private:
  e2e_test::E2eFensterWelt welt_;
  std::shared_ptr<session_test::FakeTimers> bensUhren_;
  std::unique_ptr<SessionModel> ben_;

  Seite anna() { return {welt_.session.get(), welt_.world->anna.id, welt_.world->ben.id}; }
  Seite ben(SessionModel* session) { return {session, welt_.world->ben.id, welt_.world->anna.id}; }
  QString url() const { return QString::fromStdString(welt_.world->server.base_url()); }

  bool bis(const std::function<bool()>& bedingung) { return welt_.bisMitWarteschritten(bedingung); }

  // The window opened: its chat ready, the start's top-up and first pass over.
  std::unique_ptr<SecureChatModel> oeffne(const Seite& seite) {
    auto m = std::make_unique<SecureChatModel>(
        seite.session, e2e_test::direktChat(welt_.world->direct_anna_ben, seite.partner), seite.ich,
        tavrin_app::E2EUmgebung{.timers = welt_.timers, .ordner = &*welt_.ordner}, welt_.uhr,
        false);
    m->start();
    auto* s = m->service();
    const bool ruhig = bis([&] {
      return s->phase().art == Phase::Art::ready && s->durchgaenge() > 0 &&
             !s->stand().kryptoBelegt;
    });
    if (!ruhig) qWarning() << "secure chat not ready:" << s->phaseName() << s->phaseText();
    return ruhig ? std::move(m) : nullptr;
  }

  // Closes the window and waits until its chat has committed its work.
  bool schliesse(std::unique_ptr<SecureChatModel>& m) {
    QPointer<E2EChatService> dienst = m->service();
    m.reset();
    return bis([&] { return dienst.isNull(); });
  }

  bool schreibe(SecureChatModel& m, const QString& text) {
    auto* s = m.service();
    s->setDraft(text);
    s->send();
    const bool gesendet = bis([&] { return !s->sending() && !s->stand().kryptoBelegt; });
    if (s->phase().art != Phase::Art::ready) qWarning() << "send failed:" << s->phaseText();
    return gesendet && s->phase().art == Phase::Art::ready && texte(*s).endsWith(text);
  }

  bool empfange(SecureChatModel& m) {
    auto* s = m.service();
    const int vorher = s->durchgaenge();
    s->empfangsfolge();
    return bis([&] { return s->durchgaenge() > vorher && !s->stand().kryptoBelegt; });
  }

  // A new sign-in of Ben's, as the session makes one.
  bool bensAnmeldung() {
    ben_->login(url(), QStringLiteral("ben"), QString::fromLatin1(kBensPasswort));
    return QTest::qWaitFor([&] { return ben_->isLoggedIn() && !ben_->isWorking(); }, 10000);
  }

  // Ben closes his window and goes (`gehen`), Anna writes meanwhile, Ben
  // signs in again and opens the chat: it shows what Anna wrote, without a
  // hint, and both write once more.
  void wiederDa(std::unique_ptr<SecureChatModel>& a, std::unique_ptr<SecureChatModel>& b,
                QStringList& erwartet, const QString& weg, const std::function<void()>& gehen) {
    QVERIFY(schliesse(b));
    gehen();
    QVERIFY(!ben_->isLoggedIn());
    ben_->widerrufsTasks().waitForDone();
    QVERIFY(schreibe(*a, "Während " + weg));
    QVERIFY(bensAnmeldung());
    b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    QVERIFY2(!b->service()->hasHinweis(), qPrintable(b->service()->hinweisText()));
    QVERIFY(schreibe(*b, "Zurück nach " + weg));
    QVERIFY(empfange(*a));
    QVERIFY(schreibe(*a, "Schön nach " + weg));
    QVERIFY(empfange(*b));
    erwartet << "Während " + weg << "Zurück nach " + weg << "Schön nach " + weg;
    QCOMPARE(texte(*a->service()), erwartet);
    QCOMPARE(texte(*b->service()), erwartet);
    QVERIFY(!b->service()->hasHinweis());
  }

  // The server forgets the token of `session`; its next request there is
  // refused, the check confirms it, and the session ends as the server ended
  // it. `anfragen` makes that request.
  bool serverBeendet(SessionModel& session, const std::function<void()>& anfragen) {
    const std::string token = session.client() ? session.client()->token().value_or("") : "";
    welt_.world->server.state().with(
        [&](tavrin_test::StateData& data) { data.session_tokens.erase(token); });
    anfragen();
    return bis([&] { return !session.isLoggedIn(); });
  }

  bool annasAnmeldung(SessionModel& session) {
    session.login(url(), QStringLiteral("anna"), QStringLiteral("anna-pw"));
    return QTest::qWaitFor([&] { return session.isLoggedIn() && !session.isWorking(); }, 10000);
  }

  std::vector<tavrin_test::DeviceAccount> bensGeraete() {
    std::vector<tavrin_test::DeviceAccount> geraete;
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      for (const auto& konto : data.area<tavrin_test::E2eData>().accounts)
        if (konto.user_id == welt_.world->ben.id) geraete.push_back(konto);
    });
    return geraete;
  }

 private slots:
  void initTestCase() { QVERIFY(welt_.vorbereiten()); }

  void init() {
    welt_.aufbauen();
    tavrin_test::set_signin_account(welt_.world->server.state(), welt_.world->ben.id,
                                    {.password = kBensPasswort});
    tavrin_test::set_signin_account(welt_.world->server.state(), welt_.world->anna.id,
                                    {.password = "anna-pw"});
    bensUhren_ = std::make_shared<session_test::FakeTimers>();
    ben_ = std::make_unique<SessionModel>();
    ben_->useTimers(bensUhren_);
  }

  void cleanup() {
    ben_.reset();
    welt_.abbauen();
  }

  void signingOutAndInOrAddingTheServerAgainKeepsTheChat() {
    QVERIFY(bensAnmeldung());
    auto a = oeffne(anna());
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(a && b);
    QVERIFY(schreibe(*a, "Hallo Ben"));
    QVERIFY(empfange(*b));
    QVERIFY(schreibe(*b, "Hallo Anna"));
    QVERIFY(empfange(*a));
    const auto geraete = bensGeraete();
    QCOMPARE(geraete.size(), std::size_t{1});

    QStringList erwartet{"Hallo Ben", "Hallo Anna"};
    wiederDa(a, b, erwartet, QStringLiteral("der Abmeldung"), [&] { ben_->logout(); });
    if (QTest::currentTestFailed()) return;
    wiederDa(a, b, erwartet, QStringLiteral("dem Entfernen"),
             [&] { ben_->removeServer(ben_->serverURL()); });
    if (QTest::currentTestFailed()) return;

    // One device account all along, and nothing left waiting for it.
    const auto danach = bensGeraete();
    QCOMPARE(danach.size(), std::size_t{1});
    QCOMPARE(danach[0].account_id, geraete[0].account_id);
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      QVERIFY(data.area<tavrin_test::E2eData>().inbox.empty());
    });
    // The histories on both devices hold the same.
    QVERIFY(schliesse(a) && schliesse(b));
    a = oeffne(anna());
    b = oeffne(ben(ben_.get()));
    QVERIFY(a && b);
    QCOMPARE(texte(*a->service()), erwartet);
    QCOMPARE(texte(*b->service()), erwartet);
  }

  // A text waiting in the composer for the partner's first device waits
  // across a new sign-in too, and goes under the new one.
  void aWaitingTextGoesUnderTheNewSignIn() {
    QVERIFY(bensAnmeldung());
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    b->service()->setDraft(QStringLiteral("Bist du da?"));
    b->service()->send();
    QVERIFY(bis([&] {
      return b->service()->phase().art == Phase::Art::partnerHasNoAccount &&
             !b->service()->sending();
    }));
    b.reset();
    ben_->logout();
    ben_->widerrufsTasks().waitForDone();
    QVERIFY(bensAnmeldung());

    auto a = oeffne(anna());
    QVERIFY(a);
    b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    QCOMPARE(b->service()->draft(), QStringLiteral("Bist du da?"));
    b->service()->send();
    QVERIFY(bis([&] { return !b->service()->sending() && !b->service()->stand().kryptoBelegt; }));
    QVERIFY2(b->service()->phase().art == Phase::Art::ready, qPrintable(b->service()->phaseText()));
    QVERIFY(empfange(*a));
    QCOMPARE(texte(*a->service()), QStringList{"Bist du da?"});
    QCOMPARE(texte(*b->service()), QStringList{"Bist du da?"});
  }

  // The server turns Ben's sign-in away while he writes: a secure message
  // being sent fails with a hint over the history it leaves in view (the
  // sign-in is being checked), its text back in the composer; a plain chat
  // holds a draft. The refusal has the sign-in checked at once, the server
  // refuses it again and the session ends; once Ben signed in again, both
  // texts are back in their chats, and the secure one goes out and arrives
  // once.
  void whatBenWroteIsBackAfterTheServerEndedTheSession() {
    QVERIFY(bensAnmeldung());
    auto a = oeffne(anna());
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(a && b);
    QVERIFY(schreibe(*a, "Hallo Ben"));
    QVERIFY(empfange(*b));
    QTRY_VERIFY_WITH_TIMEOUT(ben_->wsConnected(), 10000);
    const auto direkt = welt_.world->direct_anna_ben;
    auto chat =
        std::make_unique<tavrin_app::ChatModel>(ben_.get(), ben_->client()->conversation(direkt));
    chat->setDraft(QStringLiteral("Noch nicht fertig"));

    const std::string bensToken = ben_->client()->token().value_or("");
    welt_.world->server.state().with(
        [&](tavrin_test::StateData& data) { data.session_tokens.erase(bensToken); });
    auto* s = b->service();
    s->setDraft(QStringLiteral("Geheim"));
    s->send();
    QVERIFY(bis([&] { return !s->sending() && !s->stand().kryptoBelegt; }));
    QCOMPARE(s->phase().art, Phase::Art::ready);
    QCOMPARE(s->hinweisText(), tavrin_app::SessionModel::kAnmeldungWirdGeprueft);
    QCOMPARE(texte(*s), QStringList{"Hallo Ben"});
    QVERIFY(bis([&] { return !ben_->isLoggedIn(); }));
    QCOMPARE(ben_->errorMessage(),
             QStringLiteral("Die Sitzung ist abgelaufen. Bitte neu anmelden."));
    // The views go with the session (the chat's service may linger while
    // work of its own ends).
    chat.reset();
    b.reset();

    QVERIFY(bensAnmeldung());
    chat =
        std::make_unique<tavrin_app::ChatModel>(ben_.get(), ben_->client()->conversation(direkt));
    QCOMPARE(chat->draft(), QStringLiteral("Noch nicht fertig"));
    b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    QCOMPARE(b->service()->draft(), QStringLiteral("Geheim"));
    QVERIFY(schreibe(*b, QStringLiteral("Geheim")));
    QVERIFY(empfange(*a));
    QCOMPARE(texte(*a->service()), (QStringList{"Hallo Ben", "Geheim"}));
    QCOMPARE(texte(*b->service()), (QStringList{"Hallo Ben", "Geheim"}));

    // Rescued once: a chat opened again later starts empty.
    chat =
        std::make_unique<tavrin_app::ChatModel>(ben_.get(), ben_->client()->conversation(direkt));
    QCOMPARE(chat->draft(), QString());
  }

  // A text the server's end kept goes back once: sent after the next
  // sign-in, it does not come back at a second end of the session in the
  // same run.
  void aSentTextNeverComesBackAtALaterEnd() {
    QVERIFY(bensAnmeldung());
    auto a = oeffne(anna());
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(a && b);
    b->service()->setDraft(QStringLiteral("Erst später"));
    QVERIFY(serverBeendet(*ben_, [&] { b->service()->empfangsfolge(); }));
    b.reset();

    QVERIFY(bensAnmeldung());
    b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    QCOMPARE(b->service()->draft(), QStringLiteral("Erst später"));
    QVERIFY(schreibe(*b, QStringLiteral("Erst später")));
    QVERIFY(empfange(*a));
    QCOMPARE(texte(*a->service()), QStringList{"Erst später"});

    QVERIFY(serverBeendet(*ben_, [&] { b->service()->empfangsfolge(); }));
    b.reset();
    QVERIFY(bensAnmeldung());
    b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    QCOMPARE(b->service()->draft(), QString());
  }

  // Ben's chat waits without its window, holding a text of his; Ben signs
  // out and Anna signs in on the same machine, and the server then ends her
  // session: her chat of the same conversation never shows his text.
  void anotherAccountNeverGetsTheText() {
    QVERIFY(bensAnmeldung());
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    b->service()->setDraft(QStringLiteral("Nur für Ben"));
    b.reset();
    QCOMPARE(ben_->e2eKryptoRegister().verweilende(), std::size_t{1});
    ben_->logout();
    ben_->widerrufsTasks().waitForDone();

    QVERIFY(annasAnmeldung(*ben_));
    const Seite anna{ben_.get(), welt_.world->anna.id, welt_.world->ben.id};
    auto a = oeffne(anna);
    QVERIFY(a);
    QCOMPARE(a->service()->draft(), QString());
    a->service()->setDraft(QStringLiteral("Annas Text"));
    QVERIFY(serverBeendet(*ben_, [&] { a->service()->empfangsfolge(); }));
    a.reset();
    QVERIFY(annasAnmeldung(*ben_));
    a = oeffne(anna);
    QVERIFY(a);
    QCOMPARE(a->service()->draft(), QStringLiteral("Annas Text"));
  }

  // A single refused send while the sign-in is good: the hint says that
  // the sign-in is being checked, never to sign in again; the check finds
  // it good, the session stays and the text is back in the composer.
  void aSingleRefusedSendLeavesTheSession() {
    QVERIFY(bensAnmeldung());
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    auto* s = b->service();
    welt_.world->server.overrides().add_for_action(
        "messenger-external", "e2e_get_identity",
        {.status = 401,
         .body = R"({"success":false,"error":"Invalid bearer token."})",
         .times = 1});
    s->setDraft(QStringLiteral("Noch einmal"));
    s->send();
    QVERIFY(bis([&] { return !s->sending() && !s->stand().kryptoBelegt; }));
    QVERIFY(bis([&] { return s->hinweisText() == SessionModel::kAnmeldungGilt; }));
    QVERIFY(!s->hinweisText().contains(QStringLiteral("Bitte neu anmelden")));
    QVERIFY(ben_->isLoggedIn());
    QCOMPARE(s->draft(), QStringLiteral("Noch einmal"));
    QCOMPARE(s->phase().art, Phase::Art::ready);
  }

  // A thread's composer keeps its text across a session the server ended,
  // as the chat's does.
  void theThreadsComposerKeepsItsText() {
    QVERIFY(bensAnmeldung());
    const auto root =
        ben_->client()->sendMessage(welt_.world->direct_anna_ben, "Wurzel", std::nullopt);
    auto thread = std::make_unique<tavrin_app::ThreadModel>(ben_.get(), root);
    thread->setDraft(QStringLiteral("Antwort im Faden"));
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    QVERIFY(serverBeendet(*ben_, [&] { b->service()->empfangsfolge(); }));
    thread.reset();
    b.reset();
    QVERIFY(bensAnmeldung());
    thread = std::make_unique<tavrin_app::ThreadModel>(ben_.get(), root);
    QCOMPARE(thread->draft(), QStringLiteral("Antwort im Faden"));
  }

  // A chat kept without its window across a session's end opens its files
  // again for the same user: their copies of that session are gone.
  void aKeptChatOpensItsFilesAgainAfterTheNextSignIn() {
    QVERIFY(bensAnmeldung());
    auto a = oeffne(anna());
    auto b = oeffne(ben(ben_.get()));
    QVERIFY(a && b);
    const QUrl datei = QUrl::fromLocalFile(welt_.home.filePath(QStringLiteral("Angebot.pdf")));
    {
      QFile f(datei.toLocalFile());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("%PDF-angebot");
    }
    const auto ortVon = [](const E2EChatService& s) {
      for (const auto& m : s.messages())
        if (const auto* f = std::get_if<E2EChatService::Msg::File>(&m.kind)) return f->localURL;
      return QUrl();
    };
    a->service()->sendFile(datei);
    QVERIFY(bis([&] {
      return !ortVon(*a->service()).isEmpty() && !a->service()->sending() &&
             !a->service()->stand().kryptoBelegt;
    }));
    QVERIFY(empfange(*b));
    const QString kopie = ortVon(*b->service()).toLocalFile();
    QVERIFY2(QFile::exists(kopie), qPrintable(kopie + " / " + a->service()->phaseText()));
    b->service()->setDraft(QStringLiteral("Danke"));
    QPointer<E2EChatService> gehalten = b->service();
    b.reset();
    QVERIFY(gehalten);
    ben_->logout();
    // The session's end removes the copies it opened.
    QVERIFY(QFile::remove(kopie));
    QVERIFY(bensAnmeldung());
    b = oeffne(ben(ben_.get()));
    QVERIFY(b);
    QCOMPARE(b->service(), gehalten.data());
    QVERIFY(bis([&] {
      const QUrl ort = ortVon(*b->service());
      return !ort.isEmpty() && QFile::exists(ort.toLocalFile());
    }));
    QFile wieder(ortVon(*b->service()).toLocalFile());
    QVERIFY(wieder.open(QIODevice::ReadOnly));
    QCOMPARE(wieder.readAll(), QByteArray("%PDF-angebot"));
  }

  // The check at the start of the chat fails under a new sign-in: the first
  // pass makes up for it and brings what waited.
  void aFailedCheckAtTheStartIsMadeUpByThePass() {
    tavrin_test::support::SignedInSession erst(welt_.world->server.base_url(),
                                               tavrin_test::support::kBenToken);
    auto a = oeffne(anna());
    auto b = oeffne(ben(&erst));
    QVERIFY(a && b);
    QVERIFY(schreibe(*b, "Hallo Anna"));
    QVERIFY(schliesse(b));
    QVERIFY(schreibe(*a, "Hallo Ben"));

    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      data.session_tokens["tok-ben-neu"] = welt_.world->ben.id;
    });
    tavrin_test::support::SignedInSession neu(welt_.world->server.base_url(), "tok-ben-neu");
    welt_.world->server.script_action("messenger-external", "e2e_account_status",
                                      {.status = 503, .times = 1});
    b = oeffne(ben(&neu));
    QVERIFY(b);
    QVERIFY2(!b->service()->hasHinweis(), qPrintable(b->service()->hinweisText()));
    QCOMPARE(texte(*b->service()), (QStringList{"Hallo Anna", "Hallo Ben"}));
  }

  // The server no longer finds the account for this device while the chat
  // is open: the fetch or the post that it refuses goes again once the keys
  // are published again.
  void anAccountTheServerMissesIsPublishedAgain_data() {
    QTest::addColumn<bool>("benSchreibt");
    QTest::newRow("inbox") << false;
    QTest::newRow("send") << true;
  }
  void anAccountTheServerMissesIsPublishedAgain() {
    QFETCH(bool, benSchreibt);
    tavrin_test::support::SignedInSession session(welt_.world->server.base_url(),
                                                  tavrin_test::support::kBenToken);
    auto a = oeffne(anna());
    auto b = oeffne(ben(&session));
    QVERIFY(a && b);
    QVERIFY(schreibe(*a, "Erste"));
    QVERIFY(empfange(*b));
    const auto veroeffentlicht = welt_.anfragen("e2e_publish_keys");
    welt_.world->server.state().with([&](tavrin_test::StateData& data) {
      for (auto& konto : data.area<tavrin_test::E2eData>().accounts)
        if (konto.user_id == welt_.world->ben.id) konto.token = "tok-anderswo";
    });

    auto& schreiber = benSchreibt ? *b : *a;
    auto& leser = benSchreibt ? *a : *b;
    QVERIFY(schreibe(schreiber, "Zweite"));
    QVERIFY(empfange(leser));
    QCOMPARE(texte(*a->service()), (QStringList{"Erste", "Zweite"}));
    QCOMPARE(texte(*b->service()), (QStringList{"Erste", "Zweite"}));
    QVERIFY2(!b->service()->hasHinweis(), qPrintable(b->service()->hinweisText()));
    QCOMPARE(welt_.anfragen("e2e_publish_keys"), veroeffentlicht + 1);
    QCOMPARE(bensGeraete().size(), std::size_t{1});
  }
};

}  // namespace

TAVRIN_TEST_MAIN(E2ENeueAnmeldungTest)

}  // namespace e2e_neue_anmeldung_test

#include "e2e_neue_anmeldung_test.moc"

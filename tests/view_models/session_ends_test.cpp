// What each end of a session does to the user's work, walked as the table in
// app/kit/session/what_happens_at_each_end.md says, on a real session signed
// in to two stand-in servers: the plain, thread and secure composers with a
// text, a plain send in flight, a download for the desktop program and a
// decrypted secure copy meet a sign-out, the server's end, a switch and the
// server's removal. Then Anna comes back to the same server and opens the
// same chats: what the table keeps is there once, the rest is gone.
// Before Qt: glib names a member "signals".
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "chat/chat_model.hpp"
#include "chat/thread_model.hpp"
#include "conversations/conversation_list_model.hpp"
#include "core/message_test_support.hpp"
#include "e2e_test_support.hpp"
#include "manual_clock.hpp"
#include "media/attachment_downloads.hpp"
#include "media/attachment_opener.hpp"
#include "media/private_folder.hpp"
#include "private_home.hpp"
#include "secure/secure_chat_model.hpp"
#include "server/file_store.hpp"
#include "server/signin_store.hpp"
#include "session_test_support.hpp"

namespace session_ends_test {

using tavrin_app::SessionModel;
using tavrin_test::support::MessagingWorld;

namespace {

constexpr const char* kPasswort = "anna-pw";

// The user's work on the current server, as the open views hold it.
struct Arbeit {
  std::unique_ptr<tavrin_app::ChatModel> chat;
  std::unique_ptr<tavrin_app::ThreadModel> faden;
  std::unique_ptr<tavrin_app::SecureChatModel> geheim;
  std::unique_ptr<tavrin_app::ChatModel> imFlug;
  std::unique_ptr<tavrin_app::AttachmentOpener> download;
  QString kopie;
};

class SessionEndsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
  std::unique_ptr<MessagingWorld> a_;
  std::unique_ptr<MessagingWorld> b_;
  std::unique_ptr<SessionModel> session_;
  std::optional<tavrin_app::PrivateFolder> ordner_;
  std::shared_ptr<tavrin_test::support::ManualClock> uhr_;
  tavrin_app::binding::FfiMessage wurzel_{};

  static QString urlOf(const MessagingWorld& w) {
    return QString::fromStdString(w.server.base_url());
  }

  bool anmelden(const MessagingWorld& w) {
    session_->login(urlOf(w), QStringLiteral("anna"), QString::fromLatin1(kPasswort));
    return QTest::qWaitFor([&] { return session_->isLoggedIn() && !session_->isWorking(); }, 10000);
  }

  tavrin_app::binding::FfiConversation unterhaltung(std::int64_t id) {
    return session_->client()->conversation(id);
  }

  // Opens the views and gives each its work.
  Arbeit oeffne() {
    Arbeit arbeit;
    arbeit.chat =
        std::make_unique<tavrin_app::ChatModel>(session_.get(), unterhaltung(a_->direct_anna_ben));
    arbeit.chat->setDraft(QStringLiteral("Entwurf im Chat"));
    arbeit.faden = std::make_unique<tavrin_app::ThreadModel>(session_.get(), wurzel_);
    arbeit.faden->setDraft(QStringLiteral("Entwurf im Faden"));
    arbeit.geheim = std::make_unique<tavrin_app::SecureChatModel>(
        session_.get(), e2e_test::direktChat(a_->direct_anna_ben, a_->ben.id), a_->anna.id,
        tavrin_app::E2EUmgebung{.timers = std::make_shared<session_test::FakeTimers>(),
                                .ordner = &*ordner_},
        uhr_, false);
    arbeit.geheim->start();
    arbeit.geheim->service()->setDraft(QStringLiteral("Entwurf geheim"));
    // A send the server holds; a download that trickles.
    a_->server.script_action("messenger-external", "send",
                             {.delay = std::chrono::seconds(20), .times = 1});
    a_->server.script_path("/files/Plan.pdf", {.delay = std::chrono::seconds(20), .times = 1});
    arbeit.imFlug =
        std::make_unique<tavrin_app::ChatModel>(session_.get(), unterhaltung(a_->group));
    (void)QTest::qWaitFor([&] { return !arbeit.imFlug->isLoading(); }, 10000);
    arbeit.imFlug->setDraft(QStringLiteral("Im Flug"));
    arbeit.imFlug->send();
    arbeit.download = std::make_unique<tavrin_app::AttachmentOpener>();
    arbeit.download->setSession(session_.get());
    arbeit.download->open({{"fileUrl", "/files/Plan.pdf"},
                           {"mimeType", "application/pdf"},
                           {"originalName", "Plan.pdf"}});
    const auto kopie = tavrin_app::PrivateFolder::forSecureCopies()->storeInNewFolderOrFail(
        QStringLiteral("entschluesselt.txt"), "geheim");
    if (const auto* pfad = std::get_if<QString>(&kopie)) arbeit.kopie = *pfad;
    return arbeit;
  }

  std::size_t anfragen(MessagingWorld& w, const char* action) {
    return w.server.requests().for_action("messenger-external", action).size();
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
  }

  void init() {
    QSettings().clear();
    daemon_.emplace();
    a_ = std::make_unique<MessagingWorld>();
    b_ = std::make_unique<MessagingWorld>();
    for (auto* w : {a_.get(), b_.get()}) {
      w->seed();
      tavrin_test::set_signin_account(w->server.state(), w->anna.id, {.password = kPasswort});
    }
    tavrin_test::store_file(a_->server.state(), "Plan.pdf", "application/pdf", "%PDF-plan");
    ordner_.emplace(home_.filePath(QStringLiteral("privat")));
    uhr_ = std::make_shared<tavrin_test::support::ManualClock>(std::chrono::system_clock::now());
    session_ = std::make_unique<SessionModel>();
    session_->useTimers(std::make_shared<session_test::FakeTimers>());
  }

  void cleanup() {
    session_.reset();
    ordner_.reset();
    b_.reset();
    a_.reset();
    daemon_.reset();
  }

  // Per end: whether the composers' texts (plain, thread, secure) and the
  // text of the send in flight are kept; the download stops and the copy
  // goes at every end.
  void whatEachEndDoesToTheUsersWork_data() {
    QTest::addColumn<QString>("ende");
    QTest::addColumn<bool>("behalten");
    QTest::newRow("Abmelden") << "abmelden" << false;
    QTest::newRow("Server") << "server" << true;
    QTest::newRow("Wechsel") << "wechsel" << true;
    QTest::newRow("Entfernt") << "entfernt" << false;
  }
  void whatEachEndDoesToTheUsersWork() {
    QFETCH(QString, ende);
    QFETCH(bool, behalten);
    // Anna is signed in on both servers; the first one is current.
    QVERIFY(anmelden(*b_));
    QVERIFY(anmelden(*a_));
    wurzel_ = session_->client()->sendMessage(a_->direct_anna_ben, "Wurzel", std::nullopt);
    Arbeit arbeit = oeffne();
    QVERIFY(!arbeit.kopie.isEmpty() && QFile::exists(arbeit.kopie));
    QTRY_VERIFY(anfragen(*a_, "send") > 0);
    QTRY_COMPARE(arbeit.download->running(), 1);

    if (ende == QLatin1String("abmelden")) {
      session_->logout();
    } else if (ende == QLatin1String("server")) {
      // The server forgets the token; the list's next load is refused, the
      // check confirms it.
      a_->server.state().with([](tavrin_test::StateData& data) { data.session_tokens.clear(); });
      tavrin_app::ConversationListModel liste;
      liste.setSession(session_.get());
      liste.load();
      QTRY_VERIFY(!session_->isLoggedIn());
    } else if (ende == QLatin1String("wechsel")) {
      session_->switchServer(urlOf(*b_));
      QTRY_VERIFY(!session_->switching() && session_->isLoggedIn());
    } else {
      session_->removeServer(urlOf(*a_));
    }
    // The views go with the session; nothing waits for the server.
    arbeit.chat.reset();
    arbeit.faden.reset();
    arbeit.geheim.reset();
    arbeit.imFlug.reset();
    arbeit.download.reset();
    QVERIFY(session_->tasks().waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(tavrin_app::AttachmentDownloads::ofSession(session_.get())->running(), 0);
    QVERIFY(!QFile::exists(arbeit.kopie));

    // Back on the same server as the same user, the same chats opened.
    if (ende == QLatin1String("wechsel")) {
      session_->switchServer(urlOf(*a_));
      QTRY_VERIFY(!session_->switching() && session_->isLoggedIn());
    } else {
      QVERIFY(anmelden(*a_));
    }
    const auto zurueck = [&](const QString& text) { return behalten ? text : QString(); };
    tavrin_app::ChatModel chat(session_.get(), unterhaltung(a_->direct_anna_ben));
    QCOMPARE(chat.draft(), zurueck(QStringLiteral("Entwurf im Chat")));
    tavrin_app::ThreadModel faden(session_.get(), wurzel_);
    QCOMPARE(faden.draft(), zurueck(QStringLiteral("Entwurf im Faden")));
    tavrin_app::SecureChatModel geheim(
        session_.get(), e2e_test::direktChat(a_->direct_anna_ben, a_->ben.id), a_->anna.id,
        tavrin_app::E2EUmgebung{.timers = std::make_shared<session_test::FakeTimers>(),
                                .ordner = &*ordner_},
        uhr_, false);
    geheim.start();
    QCOMPARE(geheim.service()->draft(), zurueck(QStringLiteral("Entwurf geheim")));
    tavrin_app::ChatModel gruppe(session_.get(), unterhaltung(a_->group));
    QCOMPARE(gruppe.draft(), zurueck(QStringLiteral("Im Flug")));
    // Given back once.
    tavrin_app::ChatModel nochmal(session_.get(), unterhaltung(a_->direct_anna_ben));
    QCOMPARE(nochmal.draft(), QString());
  }
};

}  // namespace

TAVRIN_TEST_MAIN(SessionEndsTest)

}  // namespace session_ends_test

#include "session_ends_test.moc"

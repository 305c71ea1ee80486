// The queue of server-side sign-outs: its stored form, its merge rules, one
// pass at a time, and the server's answers that end or keep an entry, over a
// real keyring and the stand-in server.

// GLib names a struct member "signals": its headers come before Qt's.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/message_test_support.hpp"
#include "session/keychain.hpp"
#include "session/revocation_queue.hpp"
#include "test_metatypes.hpp"
#include "view_models/private_home.hpp"
#include "xbind/app_types.hpp"

// The data tables below use these types as columns, which Qt allows only for declared metatypes.
// The macro specializes a template of Qt's, so it has to stand outside every namespace and before
// the first use.
Q_DECLARE_METATYPE(std::vector<tavrin_app::OffenerWiderruf>)
Q_DECLARE_METATYPE(tavrin_app::widerrufs_ablauf::Ergebnis)
Q_DECLARE_METATYPE(std::optional<tavrin_test::Override>)

namespace revocation_queue_test {

using tavrin_app::OffenerWiderruf;
using tavrin_app::WiderrufsWarteschlange;
using tavrin_test::support::MessagingWorld;
namespace ablauf = tavrin_app::widerrufs_ablauf;
namespace binding = tavrin_app::binding;
namespace keychain = tavrin_app::keychain;
using Liste = std::vector<OffenerWiderruf>;

namespace {

OffenerWiderruf eintrag(int n, std::optional<std::string> push = std::nullopt) {
  return {"https://s" + std::to_string(n) + ".example", "tok-" + std::to_string(n),
          std::move(push)};
}

// Reads the keyring directly, past the queue. A missing item and a failed read both give nullopt,
// so tests that must know the item is gone ask keychain::auskunft instead.
std::optional<std::string> gespeichert() {
  const auto lesung = keychain::lies(ablauf::kKonto);
  if (const auto* wert = std::get_if<keychain::Wert>(&lesung)) {
    return wert->text;
  }
  return std::nullopt;
}

// Empty for a missing item, for "[]" and for unreadable text alike, so an empty result does not
// prove that the item was deleted.
Liste gespeicherteListe() { return ablauf::dekodiere(gespeichert()); }

// Packs one kind of API error into an exception_ptr without throwing it, the form in which
// istVorlaeufig takes its argument.
template <class Error>
std::exception_ptr fehler(Error error) {
  return std::make_exception_ptr(binding::FfiApiError(std::move(error)));
}

class RevocationQueueTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Checked before use, because all the private folders are named from this path.
    QVERIFY(home_.isValid());
    tavrin_test::usePrivateHome(home_);
  }

  void init() {
    // Runs before each test and each data row, so every one starts with a daemon of its own and a
    // reset shared queue. The settings are not cleared here: a flag left there by one test is
    // still set in the next.
    daemon_.emplace();
    WiderrufsWarteschlange::geteiltZuruecksetzen();
  }

  void cleanup() { daemon_.reset(); }

  void aTokenIsQueuedOnceAndOnlyTheNewestTwentyStay() {
    Liste liste{eintrag(1), eintrag(2)};
    OffenerWiderruf neuer{"https://neu.example", "tok-1", "push-neu"};
    // Entries are matched by token alone. The new one names another server but has the same tok-1,
    // so it displaces eintrag(1) and goes to the end, not to the old place.
    QCOMPARE(ablauf::ergaenzt(liste, neuer), (Liste{eintrag(2), neuer}));

    Liste voll;
    for (int n = 1; n <= 20; ++n) voll = ablauf::ergaenzt(voll, eintrag(n));
    QCOMPARE(voll.size(), std::size_t{20});
    // The 21st entry pushes out the oldest: tok-1 goes, tok-2 becomes the front, and the length
    // stays at 20.
    const auto danach = ablauf::ergaenzt(voll, eintrag(21));
    QCOMPARE(danach.size(), std::size_t{20});
    QCOMPARE(danach.front(), eintrag(2));
    QCOMPARE(danach.back(), eintrag(21));
  }

  void theStoredTextReadsBack_data() {
    QTest::addColumn<std::optional<std::string>>("text");
    QTest::addColumn<Liste>("erwartet");
    const OffenerWiderruf mitPush{"https://a.example", "t1", "p1"};
    const OffenerWiderruf ohnePush{"https://a.example", "t1", std::nullopt};
    QTest::newRow("nothing stored") << std::optional<std::string>() << Liste{};
    QTest::newRow("empty list") << std::optional<std::string>("[]") << Liste{};
    QTest::newRow("not json") << std::optional<std::string>("[{") << Liste{};
    QTest::newRow("not a list") << std::optional<std::string>("{\"server\":\"x\"}") << Liste{};
    QTest::newRow("full entry")
        << std::optional<std::string>(
               "[{\"server\":\"https://a.example\",\"token\":\"t1\",\"pushToken\":\"p1\"}]")
        << Liste{mitPush};
    QTest::newRow("null push token is absent")
        << std::optional<std::string>(
               "[{\"pushToken\":null,\"token\":\"t1\",\"server\":\"https://a.example\"}]")
        << Liste{ohnePush};
    QTest::newRow("other keys are ignored")
        << std::optional<std::string>(
               "[{\"server\":\"https://a.example\",\"token\":\"t1\",\"x\":[1]}]")
        << Liste{ohnePush};
    // An empty value costs only its own entry: the first and third are dropped, the one between
    // them stays. A missing key or a wrong type, as in the rows below, discards the whole list,
    // valid entries included.
    QTest::newRow("empty server or token is dropped")
        << std::optional<std::string>(
               "[{\"server\":\"\",\"token\":\"t0\"},{\"server\":\"https://"
               "a.example\",\"token\":\"t1\"},"
               "{\"server\":\"https://b.example\",\"token\":\"\"}]")
        << Liste{ohnePush};
    QTest::newRow("an entry without token spoils the list")
        << std::optional<std::string>(
               "[{\"server\":\"https://a.example\",\"token\":\"t1\"},{\"server\":\"https://"
               "b.example\"}]")
        << Liste{};
    QTest::newRow("a token of the wrong type spoils the list")
        << std::optional<std::string>("[{\"server\":\"https://a.example\",\"token\":7}]")
        << Liste{};
    QTest::newRow("a push token of the wrong type spoils the list")
        << std::optional<std::string>(
               "[{\"server\":\"https://a.example\",\"token\":\"t1\",\"pushToken\":1}]")
        << Liste{};
    QTest::newRow("an element that is no object spoils the list")
        << std::optional<std::string>("[{\"server\":\"https://a.example\",\"token\":\"t1\"},\"x\"]")
        << Liste{};
  }

  void theStoredTextReadsBack() {
    QFETCH(std::optional<std::string>, text);
    QFETCH(Liste, erwartet);
    QCOMPARE(ablauf::dekodiere(text), erwartet);
  }

  void writtenListsReadBackAndLeaveOutAnAbsentPushToken() {
    // The third entry tests the escaping: a non-ASCII host, then a quote, a slash and a backslash
    // in the token. Its push token is empty but present, and must not come back as absent.
    const Liste liste{eintrag(1), eintrag(2, "push-2"), {"https://ü.example", "t\"/\\", ""}};
    QCOMPARE(ablauf::dekodiere(ablauf::kodiere(liste)), liste);
    const std::string einer = ablauf::kodiere({eintrag(1)});
    // Compared as exact text, because reading back would not notice a change in the key order or a
    // written null.
    QCOMPARE(einer, std::string("[{\"server\":\"https://s1.example\",\"token\":\"tok-1\"}]"));
    QCOMPARE(ablauf::kodiere({}), std::string("[]"));
  }

  void onlyServerAndNetworkTroubleIsTemporary_data() {
    // true means that the entry stays queued for a later pass, false that the failure is final.
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<bool>("vorlaeufig");
    QTest::newRow("unauthorized") << fehler(binding::FfiApiError::Unauthorized{}) << false;
    QTest::newRow("two factor") << fehler(binding::FfiApiError::TwoFactor{}) << false;
    QTest::newRow("forbidden") << fehler(binding::FfiApiError::Forbidden{}) << false;
    QTest::newRow("not found") << fehler(binding::FfiApiError::NotFound{}) << false;
    QTest::newRow("decoding") << fehler(binding::FfiApiError::Decoding{"x"}) << false;
    QTest::newRow("rate limited") << fehler(binding::FfiApiError::RateLimited{}) << true;
    QTest::newRow("server") << fehler(binding::FfiApiError::Server{"x"}) << true;
    QTest::newRow("network") << fehler(binding::FfiApiError::Network{"x"}) << true;
    // An exception that is no API error says nothing about the server's decision, so it counts as
    // temporary and the entry is not lost.
    QTest::newRow("not an answer of the server")
        << std::make_exception_ptr(std::runtime_error("intern")) << true;
  }

  void onlyServerAndNetworkTroubleIsTemporary() {
    QFETCH(std::exception_ptr, error);
    QFETCH(bool, vorlaeufig);
    QCOMPARE(ablauf::istVorlaeufig(error), vorlaeufig);
  }

  // A pass takes what is stored when it starts, keeps what failed for now and
  // what was queued meanwhile, and deletes the item once nothing is left.
  void aPassRemovesOnlyWhatIsDone() {
    const auto queue = WiderrufsWarteschlange::geteilt();
    for (int n = 1; n <= 3; ++n) QVERIFY(queue->vormerken(eintrag(n)));

    std::vector<std::string> versucht;
    // The first attempt queues tok-4 while the pass is running. For this to work, the pass may not
    // hold a lock that vormerken needs, and at its end it must not simply write back the list it
    // started with, or tok-4 would vanish.
    queue->nachholen([&](const OffenerWiderruf& e) {
      versucht.push_back(e.token);
      if (e.token == "tok-1") queue->vormerken(eintrag(4));
      return e.token == "tok-2" ? ablauf::Ergebnis::nochOffen : ablauf::Ergebnis::erledigt;
    });
    // tok-4 was not tried, as it came after the start. Of the three that were, 1 and 3 are done
    // and 2 is still open, which leaves 2 and 4 in that order.
    QCOMPARE(versucht, (std::vector<std::string>{"tok-1", "tok-2", "tok-3"}));
    QCOMPARE(gespeicherteListe(), (Liste{eintrag(2), eintrag(4)}));

    queue->nachholen([](const OffenerWiderruf&) { return ablauf::Ergebnis::erledigt; });
    // fehlt means that the item itself is gone; a stored "[]" would not pass.
    QCOMPARE(keychain::auskunft(ablauf::kKonto), keychain::Auskunft::fehlt);
  }

  void anEmptyOrUnreadableListMakesNoAttempt_data() {
    QTest::addColumn<std::string>("stored");
    QTest::newRow("empty list") << std::string("[]");
    QTest::newRow("corrupted") << std::string("kein json");
  }

  void anEmptyOrUnreadableListMakesNoAttempt() {
    QFETCH(std::string, stored);
    QVERIFY(keychain::set(stored, ablauf::kKonto));
    const auto queue = WiderrufsWarteschlange::geteilt();
    int attempts = 0;
    queue->nachholen([&](const OffenerWiderruf&) {
      ++attempts;
      return ablauf::Ergebnis::erledigt;
    });
    QCOMPARE(attempts, 0);
    // The pass leaves the stored text exactly as it was, and does not delete or rewrite it even
    // when it cannot be read.
    QCOMPARE(gespeichert(), std::optional(stored));
    // The next entry replaces whatever was there.
    QVERIFY(queue->vormerken(eintrag(1)));
    // Unreadable text decodes to an empty list, so the new entry becomes the only one and the
    // queue recovers by itself.
    QCOMPARE(gespeicherteListe(), Liste{eintrag(1)});
  }

  // A flag beside the list in the settings says whether it may hold entries:
  // with nothing pending a pass leaves the secret store alone. It is raised
  // before a list is stored and lowered only once none is.
  void theSecretStoreIsReadOnlyWhileEntriesMayBePending() {
    constexpr auto kFlag = "tavr.widerrufVielleichtOffen";
    // Removed rather than set to false, since an absent flag is a case of its own: it must lead to
    // a read, because the store might hold entries that no flag tells of.
    QSettings().remove(kFlag);
    const auto queue = WiderrufsWarteschlange::geteilt();
    int attempts = 0;
    const auto attempt = [&](const OffenerWiderruf&) {
      ++attempts;
      return ablauf::Ergebnis::erledigt;
    };
    queue->nachholen(attempt);  // an older settings file: read once
    // The read found nothing, so the flag now exists and is down, and later passes can skip the
    // store.
    QCOMPARE(QSettings().value(kFlag), QVariant(false));

    QVERIFY(queue->vormerken(eintrag(1)));
    QCOMPARE(QSettings().value(kFlag), QVariant(true));
    queue->nachholen(attempt);
    QCOMPARE(attempts, 1);
    QCOMPARE(keychain::auskunft(ablauf::kKonto), keychain::Auskunft::fehlt);
    QCOMPARE(QSettings().value(kFlag), QVariant(false));

    // Behind the queue's back: not read while the flag is down.
    QVERIFY(keychain::set(ablauf::kodiere({eintrag(2)}), ablauf::kKonto));
    queue->nachholen(attempt);
    QCOMPARE(attempts, 1);

    // A locked store: no pass, and the flag stays raised.
    QVERIFY(queue->vormerken(eintrag(3)));
    daemon_->lock();
    queue->nachholen(attempt);
    QCOMPARE(attempts, 1);
    // A failed read does not tell whether the list is empty. If the flag were lowered here, the
    // entries would be skipped by later passes even after the store is unlocked.
    QCOMPARE(QSettings().value(kFlag), QVariant(true));
  }

  // A locked store is never overwritten and never worked through.
  void aLockedStoreIsLeftAlone() {
    const auto queue = WiderrufsWarteschlange::geteilt();
    QVERIFY(queue->vormerken(eintrag(1)));
    daemon_->lock();
    // The refusal is reported to the caller: false means that this entry is not stored.
    QVERIFY(!queue->vormerken(eintrag(2)));
    int attempts = 0;
    queue->nachholen([&](const OffenerWiderruf&) {
      ++attempts;
      return ablauf::Ergebnis::erledigt;
    });
    QCOMPARE(attempts, 0);
  }

  // A second pass asked for while one runs returns at once, without reading.
  void onePassAtATime() {
    // Atomic because the read function runs on the test's thread and on the second one.
    std::atomic<int> reads = 0;
    // A queue of its own instead of the shared one, so that the reads can be counted. It gets its
    // two ways to the store as functions: one reads, the other writes a text or, given nullopt,
    // deletes the item.
    WiderrufsWarteschlange queue(
        [&] {
          ++reads;
          return keychain::lies(ablauf::kKonto);
        },
        [](const std::optional<std::string>& text) {
          // The comma drops the result of loesche and yields true, so a deletion is reported as a
          // success whatever it returned.
          return text ? keychain::set(*text, ablauf::kKonto)
                      : (keychain::loesche(ablauf::kKonto), true);
        });
    QVERIFY(queue.vormerken(eintrag(1)));
    // The two promises hold the first pass in the middle of an attempt: begonnen says that it got
    // there, weiter lets it go on. Each can be set only once, which fits because a single entry is
    // queued and the attempt therefore runs once.
    std::promise<void> begonnen;
    std::promise<void> weiter;
    std::thread erster([&] {
      queue.nachholen([&](const OffenerWiderruf&) {
        begonnen.set_value();
        weiter.get_future().wait();
        return ablauf::Ergebnis::erledigt;
      });
    });
    begonnen.get_future().wait();
    // The other thread is parked inside its attempt now, so the number cannot change on its own
    // before it is compared.
    const int readsSoFar = reads;
    int attempts = 0;
    // Has to return while the first pass is still held: weiter is set only further down, so a call
    // that waited for its turn would block the test for good.
    queue.nachholen([&](const OffenerWiderruf&) {
      ++attempts;
      return ablauf::Ergebnis::erledigt;
    });
    QCOMPARE(attempts, 0);
    QCOMPARE(reads.load(), readsSoFar);
    weiter.set_value();
    // The item is deleted at the end of the pass, after the attempt, so the store may be checked
    // only once the thread has finished.
    erster.join();
    QCOMPARE(keychain::auskunft(ablauf::kKonto), keychain::Auskunft::fehlt);

    // Over: the next pass runs again.
    QVERIFY(queue.vormerken(eintrag(2)));
    queue.nachholen([&](const OffenerWiderruf&) {
      ++attempts;
      return ablauf::Ergebnis::erledigt;
    });
    QCOMPARE(attempts, 1);
  }

  // The server's answers: a lasting refusal ends the entry, trouble keeps it.
  void theServersAnswerDecides_data() {
    QTest::addColumn<bool>("mitPush");
    QTest::addColumn<std::optional<tavrin_test::Override>>("push");
    QTest::addColumn<std::optional<tavrin_test::Override>>("abmeldung");
    QTest::addColumn<bool>("bekanntesToken");
    QTest::addColumn<ablauf::Ergebnis>("ergebnis");
    QTest::addColumn<int>("abmeldungen");
    using O = std::optional<tavrin_test::Override>;
    const auto erledigt = ablauf::Ergebnis::erledigt;
    const auto offen = ablauf::Ergebnis::nochOffen;
    QTest::newRow("signed out") << false << O() << O() << true << erledigt << 1;
    QTest::newRow("push token unregistered, then signed out")
        << true << O() << O() << true << erledigt << 1;
    // A 404 for the push token is final, so it does not hold up the sign-out that follows.
    QTest::newRow("unknown push token still signs out")
        << true << O({.status = 404}) << O() << true << erledigt << 1;
    // The push token is unregistered first, and temporary trouble there stops the attempt: hence 0
    // sign-outs. The session's token stays valid, and a later pass begins again with the push
    // token.
    QTest::newRow("push unregistration without network keeps the entry")
        << true << O({.drop_connection = true}) << O() << true << offen << 0;
    QTest::newRow("push unregistration failing on the server keeps the entry")
        << true << O({.status = 500}) << O() << true << offen << 0;
    QTest::newRow("a token already invalid is done")
        << false << O() << O() << false << erledigt << 1;
    QTest::newRow("forbidden is done")
        << false << O() << O({.status = 403}) << true << erledigt << 1;
    // Here the sign-out was sent, so the count is 1, but the answer is not final. The number of
    // requests and the result are independent of each other.
    QTest::newRow("rate limited keeps the entry")
        << false << O() << O({.status = 429}) << true << offen << 1;
    QTest::newRow("server failure keeps the entry")
        << false << O() << O({.status = 503}) << true << offen << 1;
    QTest::newRow("no network keeps the entry")
        << false << O() << O({.drop_connection = true}) << true << offen << 1;
  }

  void theServersAnswerDecides() {
    QFETCH(bool, mitPush);
    QFETCH(std::optional<tavrin_test::Override>, push);
    QFETCH(std::optional<tavrin_test::Override>, abmeldung);
    QFETCH(bool, bekanntesToken);
    QFETCH(ablauf::Ergebnis, ergebnis);
    QFETCH(int, abmeldungen);
    MessagingWorld world;
    world.seed();
    if (push) world.server.script_action("push_service", "push_unregister", *push);
    if (abmeldung) world.server.script_action("messenger-external", "auth_logout", *abmeldung);
    const std::string token = bekanntesToken ? tavrin_test::support::kAnnaToken : "tok-unbekannt";
    const OffenerWiderruf e{world.server.base_url(), token,
                            mitPush ? std::optional<std::string>("push-1") : std::nullopt};

    // Called directly, without the queue or the keyring: the result alone decides what a pass
    // would do with the entry.
    QCOMPARE(WiderrufsWarteschlange::widerrufeAmServer(e), ergebnis);
    const auto logouts = world.server.requests().for_action("messenger-external", "auth_logout");
    QCOMPARE(static_cast<int>(logouts.size()), abmeldungen);
    // The request is made exactly when the entry has a push token, and it is counted even where
    // its answer is an error or a dropped connection.
    QCOMPARE(world.server.requests().for_action("push_service", "push_unregister").size(),
             std::size_t{mitPush ? 1u : 0u});
    for (const auto& request : logouts) {
      QCOMPARE(request.header("Authorization"), std::optional<std::string>("Bearer " + token));
    }
    // A scripted answer may come after the server's own handling: only the
    // plain rows tell whether the token still works.
    if (!abmeldung) {
      // Anna's token is gone only if it was the one sent and a sign-out was made. With
      // tok-unbekannt it still works, and so it does where the push step failed and 0 sign-outs
      // followed.
      QCOMPARE(world.server.state().user_by_token(tavrin_test::support::kAnnaToken).has_value(),
               !(bekanntesToken && abmeldungen == 1));
    }
  }

  // Retried at every pass until the server gives a final answer.
  void anEntryIsRetriedUntilTheServerAnswers() {
    MessagingWorld world;
    world.seed();
    // times = 1 limits the failure to the first sign-out; the second gets the server's own answer.
    world.server.script_action("messenger-external", "auth_logout", {.status = 500, .times = 1});
    const auto queue = WiderrufsWarteschlange::geteilt();
    QVERIFY(
        queue->vormerken({world.server.base_url(), tavrin_test::support::kBenToken, std::nullopt}));

    // Without an argument the pass makes its attempts at the server itself, instead of calling a
    // function of the test.
    queue->nachholen();
    QCOMPARE(gespeicherteListe().size(), std::size_t{1});
    queue->nachholen();
    QCOMPARE(keychain::auskunft(ablauf::kKonto), keychain::Auskunft::fehlt);
    // One request for each pass: the first failed with 500 and left the entry in place, the second
    // ended it.
    QCOMPARE(world.server.requests().for_action("messenger-external", "auth_logout").size(),
             std::size_t{2});
    QVERIFY(!world.server.state().user_by_token(tavrin_test::support::kBenToken));
  }

 private:
  // Declared before the daemon, so it is destroyed after it: the folder is still there while a
  // daemon shuts down.
  QTemporaryDir home_;
  // Optional so that init can start a new daemon for each test and cleanup can end it; the tests
  // also use it to lock the store.
  std::optional<tavrin_test::keyring::KeyringDaemon> daemon_;
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(RevocationQueueTest)

}  // namespace revocation_queue_test

#include "revocation_queue_test.moc"

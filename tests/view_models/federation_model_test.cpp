// The federation model over the stand-in server and a real keyring: loading
// with silent defaults, registering with the private key stored first (and
// taken out again when the server refuses), invites, acceptance and contacts.
// glib's headers first: they use `signals` as a name, which Qt defines away.
#include "keychain/keyring_daemon.hpp"
#include "registered_test.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "federation/federation_model.hpp"
#include "server/federation_store.hpp"
#include "server/stand_in_server.hpp"
#include "server_refusal.hpp"
#include "session/keychain.hpp"
#include "session_test_support.hpp"
#include "signed_in_session.hpp"

namespace federation_model_test {

using tavrin_app::FederationModel;
namespace keychain = tavrin_app::keychain;
namespace b = tavrin_app::binding;

namespace {

// Drives FederationModel from the outside against an HTTP server and a keyring daemon, both
// rebuilt for each test. FedWorld seeds the server state and signs Anna in; model() then ties a
// new model to that session. A test scripts the failure it wants, calls the model, and lets the
// event loop run until isLoading() or working() falls. It then compares the model's properties,
// the requests the server recorded and what the keyring holds.
constexpr const char* kModule = "messenger-external";
using tavrin_test::support::refused;

// Anna is signed in without an identity; Ben has one and an invite for her.
struct FedWorld {
  // The order counts: both users must exist before Ben's identity and invite can refer to his id,
  // and the session comes last because it signs in with the token Anna was added with.
  FedWorld() {
    auto& state = server.state();
    anna = state.add_user({.username = "anna", .display_name = "Anna", .token = "tok-anna"}).id;
    ben = state.add_user({.username = "ben", .display_name = "Ben", .token = "tok-ben"}).id;
    state.with([&](tavrin_test::StateData& data) {
      auto& federation = data.area<tavrin_test::FederationData>();
      benIdentity =
          federation
              .add_identity(
                  {.user_id = ben, .public_key = "BEN-PUBLIC-KEY", .display_name = "Ben B."})
              .id;
      const auto& invite = federation.add_invite(
          {.owner_user_id = ben, .token = "b0b0b0b0b0b0b0b0b0b0b0b0", .max_uses = 3});
      // Only the finished URI text leaves the lambda, so no reference into the server's state is
      // kept after with() returns.
      benInviteUri = federation.invite_uri(invite);
    });
    session =
        std::make_unique<tavrin_test::support::SignedInSession>(server.base_url(), "tok-anna");
  }

  // The model gets a raw pointer to the session, which FedWorld owns. Tests hold the model in a
  // local variable, so it is gone before cleanup() drops the world.
  std::unique_ptr<FederationModel> model() {
    auto made = std::make_unique<FederationModel>();
    made->setSession(session.get());
    return made;
  }

  std::string keyAccount() const { return FederationModel::keyAccount(server.base_url()); }

  std::vector<tavrin_test::HttpRequest> sent(const char* action) const {
    return server.requests().for_action(kModule, action);
  }

  // Writes the identity straight into the server's state: no request is recorded and no private
  // key reaches the keyring.
  void giveAnnaAnIdentity() {
    server.state().with([&](tavrin_test::StateData& data) {
      data.area<tavrin_test::FederationData>().add_identity(
          {.user_id = anna, .public_key = "ANNA-KEY", .display_name = "Anna A."});
    });
  }

  // Mutable so that the const helpers above can call into it. Declared before the session, so it
  // is destroyed after it and the session never outlives its server.
  mutable tavrin_test::StandInServer server;
  std::int64_t anna = 0, ben = 0, benIdentity = 0;
  std::string benInviteUri;
  std::unique_ptr<tavrin_test::support::SignedInSession> session;
};

// isLoading() has to be true as soon as loadAll() returns; otherwise the wait below could pass
// before anything was loaded. A failed check leaves only this helper, and the calling test carries
// on.
void loaded(FederationModel& model) {
  model.loadAll();
  QVERIFY(model.isLoading());
  QTRY_VERIFY(!model.isLoading());
}

class FederationModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(folders_.valid()); }

  // A fresh keyring each time: one test locks it.
  void init() {
    world_.reset();
    // Dropped explicitly, because the assignment below would build the new daemon while the old
    // one was still running.
    keyring_.reset();
    keyring_ = std::make_unique<tavrin_test::keyring::KeyringDaemon>();
    world_ = std::make_unique<FedWorld>();
  }
  void cleanup() {
    world_.reset();
    keyring_.reset();
  }

  // Text that is not a whole number in range gives 1, while zero and negative numbers pass through
  // unchanged. One past the largest value, 9223372036854775808, also gives 1 and is not clamped to
  // the maximum.
  void maxUsesIsReadAsASigned64BitNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("maxUses");
    QTest::newRow("one") << "1" << qint64(1);
    QTest::newRow("plus seven") << "+7" << qint64(7);
    QTest::newRow("negative") << "-3" << qint64(-3);
    QTest::newRow("zero") << "0" << qint64(0);
    QTest::newRow("largest") << "9223372036854775807" << qint64(9223372036854775807);
    QTest::newRow("empty") << "" << qint64(1);
    QTest::newRow("letters") << "zehn" << qint64(1);
    // Spaces are not trimmed here, unlike in names and invite URIs: " 5" gives 1, not 5.
    QTest::newRow("leading space") << " 5" << qint64(1);
    QTest::newRow("trailing space") << "5 " << qint64(1);
    QTest::newRow("overflow") << "9223372036854775808" << qint64(1);
    QTest::newRow("two signs") << "+-5" << qint64(1);
    QTest::newRow("sign alone") << "+" << qint64(1);
  }
  void maxUsesIsReadAsASigned64BitNumber() {
    QFETCH(QString, text);
    QFETCH(qint64, maxUses);
    QCOMPARE(FederationModel::parseMaxUses(text), maxUses);
  }

  void rowTexts() {
    QCOMPARE(FederationModel::usageLine(
                 {.id = 1, .maxUses = 1, .usedCount = 0, .isActive = true, .fingerprintWords = {}}),
             QStringLiteral("0/1 \u00B7 aktiv"));
    // The counts left out here default to zero, hence "0/0".
    QCOMPARE(FederationModel::usageLine({.id = 2, .isActive = false, .fingerprintWords = {}}),
             QStringLiteral("0/0 \u00B7 inaktiv"));
    // Without a display name the label falls back to the peer's identity id, so 42 appears and not
    // the contact id 7.
    QCOMPARE(FederationModel::contactName(
                 {.contactId = 7, .peerIdentityId = 42, .isLocal = false, .isBlocked = false}),
             QStringLiteral("Kontakt 42"));
    QCOMPARE(FederationModel::contactName({.contactId = 8,
                                           .peerIdentityId = 42,
                                           .peerDisplayName = "Ben",
                                           .isLocal = false,
                                           .isBlocked = false}),
             QStringLiteral("Ben"));
  }

  void loadingDropsEachFailureToItsDefault() {
    world_->giveAnnaAnIdentity();
    world_->server.script_action(kModule, "fed_status", refused(500));
    auto model = world_->model();
    // The name field is filled from the signed-in user's display name before anything is loaded.
    QCOMPARE(model->registerName(), QStringLiteral("Anna"));
    loaded(*model);
    // One failed request must not spoil the others: the status is missing, yet the identity still
    // arrives, and a 500 does not count as federation being unavailable.
    QVERIFY(!model->hasStatus());
    QVERIFY(!model->unavailable());
    QVERIFY(model->hasIdentity());
    QCOMPARE(model->identityMap()["displayName"].toString(), QStringLiteral("Anna A."));

    world_->server.state().with([&](tavrin_test::StateData& data) {
      // Federation switched off on the server is a state of its own: the model reports it as
      // unavailable, without an error text.
      data.area<tavrin_test::FederationData>().settings.enabled = false;
    });
    loaded(*model);
    QVERIFY(model->unavailable());
    QVERIFY(!model->hasErrorMessage());
  }

  void blankNamesAndUrisAskNothing() {
    auto model = world_->model();
    // Counted after the session is set up, so requests made on the way here do not matter.
    const auto before = world_->server.requests().all().size();
    for (const char* blank : {"", "   ", "\t "}) {
      model->setRegisterName(blank);
      QVERIFY(!model->canRegister());
      model->registerIdentity();
      model->setInviteUri(blank);
      QVERIFY(!model->canAccept());
      model->accept();
    }
    QVERIFY(!model->working());
    // Lets the event loop run briefly, so a request that was merely queued would still show up in
    // the count.
    QTest::qWait(20);
    QCOMPARE(world_->server.requests().all().size(), before);
  }

  // The key is in the store, readable, before the server hears of it.
  void registeringStoresThePrivateKeyAndSendsOnlyThePublicOne() {
    auto model = world_->model();
    model->setRegisterName("  Anna Berger\t");
    QSignalSpy errors(model.get(), &FederationModel::errorMessageChanged);
    model->registerIdentity();
    QVERIFY(model->working());
    QTRY_VERIFY(!model->working());
    QVERIFY(!model->hasErrorMessage());
    QVERIFY(model->hasIdentity());
    QCOMPARE(model->identityMap()["displayName"].toString(), QStringLiteral("Anna Berger"));

    // The lookup returns a variant, and get_if gives null unless a key was found, so the pointer
    // is checked before it is used.
    const auto stored = keychain::lies(world_->keyAccount());
    const auto* key = std::get_if<keychain::Wert>(&stored);
    QVERIFY(key);
    QVERIFY(!key->text.empty());
    const auto sent = world_->sent("fed_identity_register");
    QCOMPARE(sent.size(), std::size_t(1));
    QVERIFY(sent[0].body.find(key->text) == std::string::npos);
    QVERIFY(sent[0].body.find("\"Anna Berger\"") != std::string::npos);
    // Pins the exact account name. With another format, keys stored earlier would no longer be
    // found.
    QCOMPARE(world_->keyAccount(), "federation." + world_->server.base_url() + ".identity.priv");
  }

  void aRefusedRegistrationTakesItsKeyOutAgain() {
    auto model = world_->model();
    world_->server.script_action(kModule, "fed_identity_register", refused(500));
    model->registerIdentity();
    QTRY_VERIFY(!model->working());
    QVERIFY(model->hasErrorMessage());
    QVERIFY(!model->hasIdentity());
    // The typed name survives a refusal, so the user can try again at once.
    QCOMPARE(model->registerName(), QStringLiteral("Anna"));
    QCOMPARE(keychain::lies(world_->keyAccount()), keychain::Lesung(keychain::Fehlt{}));

    // A key stored before is put back, not lost.
    QVERIFY(keychain::set("alter-schluessel", world_->keyAccount()));
    // The new key goes under the same account as the old one, so the old text has to be known
    // before it is overwritten.
    world_->server.script_action(kModule, "fed_identity_register", refused(409));
    model->registerIdentity();
    QTRY_VERIFY(!model->working());
    QCOMPARE(keychain::lies(world_->keyAccount()),
             keychain::Lesung(keychain::Wert{"alter-schluessel"}));

    // The next try clears the old error and succeeds.
    model->registerIdentity();
    // Checked without waiting: the error goes when the new attempt starts, not when the reply
    // comes.
    QVERIFY(!model->hasErrorMessage());
    QTRY_VERIFY(model->hasIdentity());
  }

  void aRegistrationThatEndsAfterTheScreenClosedKeepsItsKey() {
    auto model = world_->model();
    // The delay keeps the reply outstanding while the model is destroyed below.
    world_->server.script_action(kModule, "fed_identity_register",
                                 {.delay = std::chrono::milliseconds(300), .times = 1});
    model->registerIdentity();
    model.reset();
    QTRY_COMPARE(world_->sent("fed_identity_register").size(), std::size_t(1));
    QTRY_VERIFY(world_->server.state().with([&](tavrin_test::StateData& data) {
      return data.area<tavrin_test::FederationData>().identity_of_user(world_->anna) != nullptr;
    }));
    // The server now holds the public key, so removing the private one here would leave an
    // identity nobody can use.
    QVERIFY(std::holds_alternative<keychain::Wert>(keychain::lies(world_->keyAccount())));
  }

  void aLockedStoreFailsTheRegistrationBeforeTheServerHearsOfIt() {
    // Storing the key is the first step, so a locked keyring ends the attempt before any request
    // is sent.
    keyring_->lock();
    auto model = world_->model();
    model->registerIdentity();
    QTRY_VERIFY(!model->working());
    QCOMPARE(model->errorMessage(),
             QStringLiteral("Der Schlüssel konnte nicht im Schlüsselbund gespeichert werden. Die "
                            "Identität wurde nicht registriert."));
    QVERIFY(world_->sent("fed_identity_register").empty());
    QVERIFY(!model->hasIdentity());
  }

  void invitesAreCreatedBurntAndAlwaysReloaded() {
    world_->giveAnnaAnIdentity();
    auto model = world_->model();
    loaded(*model);
    QVERIFY(model->invites().empty());

    // Refused (zero uses): no error text, the list reloaded all the same.
    model->createInvite(FederationModel::parseMaxUses("0"));
    QVERIFY(model->working());
    QTRY_VERIFY(!model->working());
    QVERIFY(!model->hasErrorMessage());
    // One list request comes from loaded(), the second from the reload after the refusal.
    QCOMPARE(world_->sent("fed_invite_list").size(), std::size_t(2));

    // Takes the text as typed: "+2" is read as 2 and shows up as "0/2" in the row.
    model->createInviteFrom("+2");
    QTRY_COMPARE(model->invites().size(), std::size_t(1));
    const auto row = model->inviteRows().at(0).toMap();
    QCOMPARE(row["usage"].toString(), QStringLiteral("0/2 \u00B7 aktiv"));
    QVERIFY(row["uri"].toString().startsWith(row["text"].toString()));
    // Needed beside the check above, since an empty URI also starts with an empty text.
    QVERIFY(!row["uri"].toString().isEmpty());

    FederationModel::copyInvite(row["uri"].toString());
    QCOMPARE(QGuiApplication::clipboard()->text(), row["uri"].toString());

    model->burn(row["id"].toLongLong());
    // A burnt invite stays in the list and only turns inactive.
    QTRY_COMPARE(model->inviteRows().at(0).toMap()["usage"].toString(),
                 QStringLiteral("0/2 \u00B7 inaktiv"));
    QVERIFY(!model->working());

    // A list that fails to load empties on screen.
    world_->server.script_action(kModule, "fed_invite_list", refused(500));
    // The invite is already burnt; this call serves to trigger another reload, which now fails.
    // The old row must not stay on screen as if it were current.
    model->burn(row["id"].toLongLong());
    QTRY_VERIFY(model->invites().empty());
  }

  void acceptingKeepsTheUriUntilItWorks() {
    world_->giveAnnaAnIdentity();
    auto model = world_->model();
    loaded(*model);
    model->setInviteUri(" " + QString::fromStdString(world_->benInviteUri) + " ");

    world_->server.script_action(kModule, "fed_invite_accept", refused(500));
    model->accept();
    QTRY_VERIFY(!model->working());
    QVERIFY(model->hasErrorMessage());
    // Compared after trimming, so it does not matter whether the field keeps the spaces around the
    // URI.
    QCOMPARE(model->inviteUri().trimmed(), QString::fromStdString(world_->benInviteUri));
    QVERIFY(model->contacts().empty());

    model->accept();
    QVERIFY(!model->hasErrorMessage());
    QTRY_VERIFY(!model->working());
    QCOMPARE(model->errorMessage(), QString());
    QCOMPARE(model->inviteUri(), QString());
    // The contacts are already reloaded when working() falls, so no further wait is needed.
    QCOMPARE(model->contacts().size(), std::size_t(1));
    const auto sent = world_->sent("fed_invite_accept").back();
    // The quotes directly around the URI show that the spaces were cut off before sending.
    QVERIFY(sent.body.find("\"" + world_->benInviteUri + "\"") != std::string::npos);

    // Blocking sends the peer's identity, not the contact's own id.
    const auto contact = model->contacts().front();
    QCOMPARE(contact.peerIdentityId, world_->benIdentity);
    model->setBlocked(contact.contactId, true);
    QTRY_VERIFY(model->contacts().front().isBlocked);
    QVERIFY(
        world_->sent("fed_contact_block").back().body.find(std::to_string(world_->benIdentity)) !=
        std::string::npos);
    // The name comes from Ben's federation identity, "Ben B.", not from his user account, "Ben".
    QCOMPARE(model->contactRows().at(0).toMap()["name"].toString(), QStringLiteral("Ben B."));
    model->setBlocked(contact.contactId, false);
    QTRY_VERIFY(!model->contacts().front().isBlocked);
  }

 private:
  // Made once for the whole run, unlike the two members below. Members are destroyed in reverse
  // order, so the world goes first, then the keyring, then the folders.
  session_test::PrivateFolders folders_;
  std::unique_ptr<tavrin_test::keyring::KeyringDaemon> keyring_;
  std::unique_ptr<FedWorld> world_;
};

}  // namespace

TAVRIN_TEST_MAIN(FederationModelTest)

}  // namespace federation_model_test

#include "federation_model_test.moc"

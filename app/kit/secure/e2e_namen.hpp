#pragma once
// Names of the secure chat's stored items: the namespaces, the address key
// that makes a namespace safe in file and settings names, and the hex text
// of the pickle key. Pure functions, safe on any thread.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrin_app::e2e {

// Separates the server from the user id in a user namespace.
inline constexpr char kNutzerTrenner[] = "#u";

// The user namespace of a server and a signed-in user.
QString nutzerNamensraum(const QString& basisNamensraum, std::int64_t userId);

// The part after "://", every character but ASCII letters, digits, "." and
// "-" replaced by "_".
QString adressKennung(const QString& text);

// The address key of a namespace, for file names and settings keys.
QString adressSchluessel(const QString& namensraum);

QString hexString(const QByteArray& bytes);
// Nothing for an odd length or a pair that is no hex byte; "" gives no bytes.
std::optional<QByteArray> ausHexString(const QString& text);

// A decimal 64-bit integer with an optional sign, nothing else around it.
std::optional<std::int64_t> dezimalZahl(const QString& text);

}  // namespace tavrin_app::e2e

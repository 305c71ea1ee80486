#pragma once
// The German text the user sees for a failure, and the sentence for a
// second-factor state. Pure: safe on any thread, never fails.
#include <QString>
#include <exception>

#include "xbind/app_proxies.hpp"
#include "xbind/app_types.hpp"

namespace tavrin_app {

QString friendlyMessage(const binding::FfiApiError& error);
// Any failure a core task reported; errors of other types show their own
// description.
QString friendlyMessage(const std::exception_ptr& error);

QString zweitfaktorText(const binding::FfiTwoFactorState& state);

// The server refused the sign-in's token (not a second factor, not a
// refusal from where a redirect led).
bool istAnmeldungAbgelehnt(const std::exception_ptr& error);

}  // namespace tavrin_app

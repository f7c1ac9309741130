#pragma once
// The race designation change and the two URL fields that send from the keyboard.

#include <string_view>

#include "platform/services.h"
#include "reports/status_report.h"

namespace sokuho {

// Tells the server the current race and run: the URL is built into the URL field, the stamp
// appended to what the field then holds, and the field's text sent. No guard: with no run
// selected the run is "0". A failed send shows sendFailedMessage() (unless a close was asked
// meanwhile, see tellSendFailed); the field keeps the URL.
void designateRace(ReportPageView& view, std::string_view targetUrl, Services& services);

// Enter in the direct URL field: its text + "&tdummy=" + stamp. A failed send throws
// (sokuho::Error) for the general error display, unless a close was asked meanwhile.
void directSend(std::string_view directFieldText, Services& services);

// A key in the URL field: its text as it is, before the key takes effect. A failed send throws,
// as directSend's does.
void resend(std::string_view urlFieldText, Services& services);

}  // namespace sokuho

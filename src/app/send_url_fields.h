#pragma once
// What every send of the window shares, whichever part makes it: the base URL it goes to and the
// two fields that show what was sent.

#include <string>

class EditField;

struct SendUrlFields {
    EditField* directUrl;          // Edit5, also a direct send's input
    EditField* reportUrl;          // Edit6, also a resend's input
    const std::string* targetUrl;  // the window's TargetURL, the base URL
};

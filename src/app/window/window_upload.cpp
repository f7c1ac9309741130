#include "window_upload.h"

#include "tfwebmain.h"
#include "ui_tfwebmain.h"

WindowUpload::WindowUpload(TFwebmain& window, sokuho::Services& services)
    : window_(window), services_(services) {}

WindowUpload::~WindowUpload() = default;

void WindowUpload::Edit1DblClick() {}
void WindowUpload::CuteButton1Click() {}
void WindowUpload::Timer1Timer() {}

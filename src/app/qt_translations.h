#pragma once
// Where Qt's own translations (qtbase_ja.qm: the dialogs' buttons in Japanese) are found: the
// system's Qt's on Linux, the "translations" folder beside the program on Windows, where the
// package puts them (a Qt without a qt.conf would look beside its own build instead).

#include <QString>

QString qtTranslationsFolder();

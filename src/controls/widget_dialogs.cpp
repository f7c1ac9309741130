/*
 * Shows messages, questions, errors and the file choice as modal Qt dialogs. Each method builds
 * its dialog on the stack, over the current parent, and blocks in exec() until the operator
 * answers. The message boxes get their captions from one shared helper before they are shown.
 */
#include "controls/widget_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace sokuho {

namespace {

// Japanese captions even where Qt's own translation is not installed.
void japaneseButtons(QMessageBox& box) {
    // button() gives null for a button the box was not built with, so the same helper serves OK
    // boxes and Yes/No boxes.
    if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("はい(&Y)"));
    if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("いいえ(&N)"));
    if (auto* b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("OK"));
}

}  // namespace

void WidgetDialogs::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title_, text, QMessageBox::Ok, parent_);
    japaneseButtons(box);
    box.exec();
}

bool WidgetDialogs::askYesNo(const QString& text, const QString& caption, bool yesIsDefault) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.setDefaultButton(yesIsDefault ? QMessageBox::Yes : QMessageBox::No);
    japaneseButtons(box);
    // Escape or closing the box counts as No: Qt takes the only button with the No role as the
    // escape button.
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::openFile(const QString& initialFolder) {
    QFileDialog dialog(parent_, QString(), initialFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Cancelling gives nullopt rather than an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void WidgetDialogs::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, parent_);
    japaneseButtons(box);
    box.exec();
}

}  // namespace sokuho

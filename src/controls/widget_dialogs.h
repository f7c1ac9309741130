/*
 * Declares the modal-dialog implementation of the Dialogs interface, which keeps a title for
 * message and error boxes and a replaceable parent window.
 */
#pragma once
// The production dialogs: real modal boxes over the main window.

#include <QPointer>
#include <QWidget>

#include "platform/services.h"

namespace sokuho {

class WidgetDialogs final : public Dialogs {
public:
    WidgetDialogs(QString applicationTitle, QWidget* parent = nullptr)
        : title_(std::move(applicationTitle)), parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& text) override;
    bool askYesNo(const QString& text, const QString& caption, bool yesIsDefault) override;
    std::optional<QString> openFile(const QString& initialFolder) override;
    void error(const QString& text) override;

private:
    QString title_;
    // Becomes null by itself when the parent widget is destroyed, so a later dialog opens without
    // a parent instead of using a dangling pointer.
    QPointer<QWidget> parent_;
};

}  // namespace sokuho

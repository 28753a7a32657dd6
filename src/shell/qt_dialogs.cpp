#include "shell/qt_dialogs.h"

#include "shell/error_box.h"

#include <QApplication>
#include <QMessageBox>

namespace qen {

// Null again once the owner window has been destroyed, as a QPointer clears itself.
QWidget* QtDialogs::owner() const
{
    // Before the main window exists (start-up), the box stands on its own.
    return owner_.data();
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, owner());
    box.exec();
}

void QtDialogs::showError(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner());
    box.exec();
}

bool QtDialogs::confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                    owner());
    box.setDefaultButton(QMessageBox::Ok);
    // Esc or closing the box counts as Cancel and gives false.
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::showErrorWithClose(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Close, owner());
    box.exec();
}

} // namespace qen

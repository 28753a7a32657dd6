#pragma once

#include "shell/startup_dialogs.h"

#include <QString>
#include <QStringList>

// Remembers every box instead of showing it.
class RecordingDialogs : public qen::StartupDialogs {
public:
    // The title stays empty for the "message" and "confirm" kinds, which are given none.
    struct Box {
        QString kind;
        QString title;
        QString text;
    };
    QList<Box> boxes;
    bool confirmAnswer = false; // what every question is answered

    void showMessage(const QString& text) override { boxes.push_back({"message", {}, text}); }
    void showError(const QString& title, const QString& text) override { boxes.push_back({"error", title, text}); }
    bool confirm(const QString& text) override
    {
        boxes.push_back({"confirm", {}, text});
        return confirmAnswer;
    }
    void showErrorWithClose(const QString& title, const QString& text) override
    {
        boxes.push_back({"error-close", title, text});
    }
};

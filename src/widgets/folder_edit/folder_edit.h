#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace qen {

// A one-line folder text with a small folder button at its right end. The
// button, or F4 in the text, opens a folder chooser just below the field;
// choosing puts the full path in the text, cancelling leaves it. The text
// is never validated: commands read it as it stands.
class FolderEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)

public:
    // Asked for a folder, starting at startFolder; nullopt when cancelled.
    using Chooser = std::function<std::optional<QString>(FolderEdit& field, const QString& startFolder)>;

    static constexpr int kButtonWidth = 18;

    explicit FolderEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* button() const { return button_; }

    // The folder the chooser starts at: the field's folder when it names one
    // that exists, the current directory otherwise.
    QString startFolder() const;

    // Replaces the platform chooser (tests use this to answer for the user).
    void setChooser(Chooser chooser);

    // What a screen reader says for the text (the field's label) and for its
    // button (the folder it chooses).
    void setAccessibleNames(const QString& field, const QString& button);

public slots:
    void browse();

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> chooseWithDialog(const QString& startFolder);

    QLineEdit* edit_;
    QToolButton* button_;
    Chooser chooser_;
};

} // namespace qen

#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace qen {

// The strip above the rows: the search text that filters the list (Esc in it
// clears it), and the incremental search text while the user types in a column.
class SearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    // Sets the text without announcing it (to follow the dataset).
    void setTextQuietly(const QString& text);
    void showIncrementalSearch(const QString& text);

signals:
    void searchTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QLabel* incremental_;
};

} // namespace qen

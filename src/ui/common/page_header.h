#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

// The header of an editor page: a back arrow in a small box on the left, the
// title centred, and room on the right for one more control. The back button
// is "backButton", the title "pageTitle".
class PageHeader final : public QWidget {
    Q_OBJECT
public:
    explicit PageHeader(const QString& title, QWidget* parent = nullptr);

    QPushButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }
    // Puts w at the right end (in place of the spacer that keeps the title centred).
    void setTrailing(QWidget* w);
    // Puts w just before the title text (an icon tile).
    void setTitleIcon(QWidget* w);

Q_SIGNALS:
    void backClicked();

private:
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_titleRow = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_trailing = nullptr;
};

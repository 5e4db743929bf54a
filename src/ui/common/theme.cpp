#include "ui/common/theme.h"

#include "ui/common/wheel_guard.h"
#include "ui/common/widget_helpers.h"

#include "ui/common/icon_font.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

Theme makeDark() {
    Theme t;
    t.dark = true;
    t.primary = QColor(0x63, 0x66, 0xf1);
    t.secondary = QColor(0xec, 0x48, 0x99);
    t.page = QColor(0x0b, 0x0b, 0x12);
    t.surface = QColor(0x1c, 0x1c, 0x27);
    t.surfaceAlt = QColor(0x26, 0x26, 0x35);
    t.text = QColor(0xf3, 0xf4, 0xf6);
    t.mutedText = QColor(0x9c, 0xa3, 0xaf);
    t.border = QColor(255, 255, 255, 26);
    t.gradientFrom = QColor(0x0b, 0x0b, 0x12);
    t.gradientMid = QColor(0x17, 0x13, 0x2e);
    t.gradientTo = QColor(0x0c, 0x14, 0x24);
    return t;
}

Theme makeLight() {
    Theme t;
    t.dark = false;
    t.primary = QColor(0x4f, 0x46, 0xe5);
    t.secondary = QColor(0xdb, 0x27, 0x77);
    t.page = QColor(0xf4, 0xf5, 0xf9);
    t.surface = QColor(0xff, 0xff, 0xff);
    t.surfaceAlt = QColor(0xf1, 0xf2, 0xf7);
    t.text = QColor(0x11, 0x18, 0x27);
    t.mutedText = QColor(0x6b, 0x72, 0x80);
    t.border = QColor(0, 0, 0, 24);
    t.gradientFrom = QColor(0xee, 0xf0, 0xff);
    t.gradientMid = QColor(0xf6, 0xf6, 0xfb);
    t.gradientTo = QColor(0xfd, 0xf0, 0xf7);
    return t;
}

bool& currentIsDark() {
    static bool dark = true;
    return dark;
}

QString button(const QString& variant, const QColor& from, const QColor& to) {
    return uR"(QPushButton[variant="%1"] { color: white; border: none;
  background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }
QPushButton[variant="%1"]:hover { background: %3; }
QPushButton[variant="%1"]:pressed { background: %2; }
QPushButton[variant="%1"]:disabled { background: rgba(128,128,128,0.35); color: rgba(255,255,255,0.6); }
)"_s.arg(variant, from.name(), to.name());
}

} // namespace

const Theme& Theme::darkTheme() {
    static const Theme t = makeDark();
    return t;
}

const Theme& Theme::lightTheme() {
    static const Theme t = makeLight();
    return t;
}

const Theme& Theme::current() {
    return currentIsDark() ? darkTheme() : lightTheme();
}

void Theme::apply(bool dark) {
    currentIsDark() = dark;
    IconFont::ensureLoaded();
    const Theme& t = current();
    QFont font;
    // Emoji in messages and headings ("🗑️", "💾") come from the system's
    // colour emoji font, which the package depends on.
    font.setFamilies({u"Veltra Sans"_s, u"Noto Color Emoji"_s});
    font.setPixelSize(15);
    QApplication::setFont(font);

    QPalette pal;
    pal.setColor(QPalette::Window, t.page);
    pal.setColor(QPalette::WindowText, t.text);
    pal.setColor(QPalette::Base, t.surfaceAlt);
    pal.setColor(QPalette::AlternateBase, t.surface);
    pal.setColor(QPalette::Text, t.text);
    pal.setColor(QPalette::Button, t.surfaceAlt);
    pal.setColor(QPalette::ButtonText, t.text);
    pal.setColor(QPalette::Highlight, t.primary);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, t.surfaceAlt);
    pal.setColor(QPalette::ToolTipText, t.text);
    pal.setColor(QPalette::PlaceholderText, t.mutedText);
    QApplication::setPalette(pal);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(t.styleSheet());
    WheelGuard::install();
}

QString Theme::styleSheet() const {
    QString s = uR"(
QWidget { color: %1; }
QLabel { background: transparent; }
QLabel[role="title"] { font-size: 22px; font-weight: 700; }
QLabel[role="subtitle"] { font-size: 13px; color: %2; }
QLabel[role="caption"] { font-size: 14px; color: %2; font-weight: 600; }
QLabel[role="muted"] { color: %2; }
QLabel[role="big"] { font-size: 40px; font-weight: 700; }
QToolTip { background: %3; color: %1; border: 1px solid %4; padding: 4px 8px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: %3; border: 1px solid %4; border-radius: 10px; padding: 8px 10px;
  selection-background-color: %5; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus { border: 1px solid %5; }
QPushButton { background: %3; border: 1px solid %4; border-radius: 12px; padding: 8px 16px;
  font-weight: 600; }
QPushButton:hover { border-color: %5; }
QPushButton[variant="ghost"] { background: transparent; border: 1px solid %4; }
QPushButton[variant="flat"] { background: transparent; border: none; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QTabBar { qproperty-drawBase: 0; background: transparent; }
QTabBar::tab { background: transparent; color: %2; padding: 10px 22px; margin: 4px 2px;
  border-radius: 12px; font-weight: 600; min-width: 90px; }
QTabBar::tab:selected { color: white;
  background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %5, stop:1 %6); }
QTabBar::tab:hover:!selected { background: %3; color: %1; }
QDialog { background: %7; }
)"_s.arg(text.name(), mutedText.name(), surfaceAlt.name(), cssColor(border), primary.name(),
         secondary.name(), surface.name());
    s += button(u"primary"_s, primary, QColor(0x8b, 0x5c, 0xf6));
    s += button(u"success"_s, QColor(0x10, 0xb9, 0x81), QColor(0x05, 0x96, 0x69));
    s += button(u"danger"_s, QColor(0xef, 0x44, 0x44), QColor(0xdc, 0x26, 0x26));
    s += button(u"warning"_s, QColor(0xf5, 0x9e, 0x0b), QColor(0xea, 0x58, 0x0c));
    s += button(u"info"_s, QColor(0x3b, 0x82, 0xf6), QColor(0x25, 0x63, 0xeb));
    s += button(u"purple"_s, QColor(0x8b, 0x5c, 0xf6), QColor(0x7c, 0x3a, 0xed));
    return s;
}

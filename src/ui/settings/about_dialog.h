#pragma once

#include "core/common/developer_info.h"

#include <QDialog>

class UrlOpener;

// "حول التطبيق": the program's name and version, the developer's details
// (configuration values) with a chip that opens the profile page, and a
// rights notice. 42 % of the window wide and 60 % high.
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const DeveloperInfo& info, UrlOpener& opener, QWidget* parent = nullptr);

    // The profile chip: opens the page, or copies the handle when it cannot.
    void openProfile();

private:
    DeveloperInfo m_info;
    UrlOpener& m_opener;
};

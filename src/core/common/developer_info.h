#pragma once

#include <QString>

// Who made the program and how to reach them, as the about dialog shows it.
// These are configuration values: change them here, not in the screen.
struct DeveloperInfo {
    QString name;
    QString email;
    // The social-media handle shown on the profile chip and copied to the
    // clipboard when the profile page cannot be opened.
    QString handle;
    QString profileUrl;
    QString rightsNotice;

    // The values this build ships with.
    static const DeveloperInfo& configured();
};

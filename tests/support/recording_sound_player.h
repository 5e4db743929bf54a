#pragma once

#include "core/sound/sound_player.h"

#include <QSet>
#include <QStringList>

namespace testsupport {

// Records every cue instead of playing it; paths listed in `missing` fail.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    explicit RecordingSoundPlayer(QStringList* played) : m_played(played) {}

    bool play(const QString& resourcePath) override {
        if (missing.contains(resourcePath))
            return false;
        m_played->append(resourcePath);
        return true;
    }
    void playSystemClick() override { m_played->append(QStringLiteral("system-click")); }

    QSet<QString> missing;

private:
    QStringList* m_played;
};

} // namespace testsupport

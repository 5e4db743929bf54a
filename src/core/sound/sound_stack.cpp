#include "core/sound/sound_stack.h"

#include "core/common/log.h"
#include "core/common/stack_library.h"

using namespace Qt::StringLiterals;

namespace {

StackLibrary& library() {
    static StackLibrary lib(u"veltra-sound"_s, SoundStack::kEntry, lcSound);
    return lib;
}

} // namespace

void SoundStack::preload() {
    library().preload();
}

StackSoundPlayer::StackSoundPlayer(std::function<void()> systemClick)
    : m_systemClick(std::move(systemClick)) {}

StackSoundPlayer::~StackSoundPlayer() = default;

bool StackSoundPlayer::play(const QString& resourcePath) {
    if (!m_tried) {
        m_tried = true;
        const auto function = reinterpret_cast<SoundStack::EntryFunction>(library().entry());
        const SoundStack::Entry* entry = function ? function() : nullptr;
        if (entry && entry->version == SoundStack::kVersion)
            m_player.reset(entry->makePlayer(m_systemClick));
        else if (entry)
            qCWarning(lcSound).noquote() << "❌ the sound library is from another build";
    }
    return m_player && m_player->play(resourcePath);
}

void StackSoundPlayer::playSystemClick() {
    if (m_systemClick)
        m_systemClick();
}

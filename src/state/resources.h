// The files the program reads from its bundle's resources folder: the icon, the
// title picture, the four sounds and the eight help texts. Each is read on first
// use and held for as long as the object lives (the run); the pictures are tried
// again while they are missing, the sounds and texts get one attempt.
#pragma once

#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <optional>

namespace audio {
class SoundClip;
}

namespace state {

using Sound = std::shared_ptr<audio::SoundClip>;

class Resources {
public:
    // folder: the bundle's resources folder; with none, every file is missing.
    explicit Resources(QString folder = QString()) : m_folder(std::move(folder)) {}

    std::optional<QImage> programIcon();
    std::optional<QImage> titlePicture();

    Sound chimeSound();
    Sound pageBackSound();
    Sound pageForwardSound();
    Sound randomPageSound();

    // The Help window's texts: the one it opens with, then one for each topic.
    QString welcomeText();
    QString generalInformationText();
    QString systemRequirementsText();
    QString whatsNewText();
    QString frequentlyAskedQuestionsText();
    QString supportText();
    QString useAndDistributionText();
    QString otherTitlesText();

private:
    struct SoundSlot {
        bool tried = false;
        Sound held;
    };
    struct TextSlot {
        bool tried = false;
        QString held;
    };
    std::optional<QImage> picture(const QString& file, bool pict);
    Sound sound(const QString& file);
    QString text(const QString& file);

    QString m_folder;
    std::map<QString, QImage> m_pictures;
    std::map<QString, SoundSlot> m_sounds;
    std::map<QString, TextSlot> m_texts;
};

} // namespace state

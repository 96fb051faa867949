#pragma once
// Assistant characters: the actor file (*.paf) and what the assistant decides from it.
//
// An actor file is an INI text (read through TIniStream):
//
//   [Actor]
//   Name=Kiki                 the character's name
//   Width=96                  size of one picture, in pixels
//   Height=112
//   Language=Deutsch          free information, shown by the chooser
//   Comments=...
//   Sheet=<Base64 PNG>        the pictures: cells of Width x Height, row by row
//
//   [Animation1]              numbered from 1 without gaps
//   Name=Greet
//   Category=1                0..77; "Show" / "Hide": played when the character appears /
//                             leaves; missing or -1: none
//   Frames=0:120,1:120,2:400  picture index ":" milliseconds, in playing order
//   Idle=0                    1: may be played when the character idles
//
// Picture 0 is the resting picture shown between animations.
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class TIniStream;

struct TActorFrame {
    int index = 0; // cell of the sheet
    int ms = 0;    // how long it shows
};

// Category values of an animation besides 0..77.
namespace ActorCategory {
constexpr int None = -1;
constexpr int Show = -2; // played when the character appears
constexpr int Hide = -3; // played before it leaves
} // namespace ActorCategory

struct TActorAnimation {
    QString name;
    int category = ActorCategory::None;
    bool idle = false;
    QList<TActorFrame> frames;
};

struct TActor {
    QString name;
    int width = 0;
    int height = 0;
    QString language;
    QString comments;
    QImage sheet;
    QList<TActorAnimation> animations;

    bool isEmpty() const { return animations.isEmpty() && sheet.isNull(); }
    // The picture of a cell (null for an index outside the sheet).
    QImage Frame(int index) const;
    int FrameCount() const;
    // The information of the [Actor] section by key ("Name", "Language", "Comments"); empty otherwise.
    QString Info(const QString& key) const;
    // 0-based index of the first animation with this name (without regard to case), -1 when none.
    int IndexOf(const QString& animationName) const;
    // 0-based index of the first animation of the category, -1 when none.
    int FirstOfCategory(int category) const;
};

// Limits of what a file may ask for, so a damaged file cannot make the program allocate without end.
namespace ActorLimits {
constexpr int MinSide = 8;
constexpr int MaxSide = 512;
constexpr int MaxSheetSide = 8192;
constexpr int MaxAnimations = 256;
constexpr int MaxFrames = 1000;
constexpr int MaxFrameMs = 60000;
constexpr int MaxCategory = 77;
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
} // namespace ActorLimits

// Reads an actor from its INI text. On failure `actor` is left empty and `error` says why.
bool ParseActor(const TIniStream& ini, TActor& actor, QString* error = nullptr);
bool ParseActorText(const QByteArray& text, TActor& actor, QString* error = nullptr);
bool LoadActorFile(const QString& path, TActor& actor, QString* error = nullptr);

// The category numbers of the character's animations within 0..77, each once, ascending.
QList<int> ActorCategories(const TActor& actor);

// The category the assistant's "animate" plays: a random one of those the character has (so the
// choice always ends); -1 when it has none. `random(n)` returns a number in [0, n).
int ChooseAnimateCategory(const TActor& actor, const std::function<int(int)>& random);

// The animations of a category, or the idle ones (0-based indices).
QList<int> AnimationsOfCategory(const TActor& actor, int category);
QList<int> IdleAnimations(const TActor& actor);

// Whether the assistant may be used here. Without the hidden option [Options] ForceOffice4Agents it
// always may; with it, only when the characters' folder holds at least one actor file.
bool CanUseAgents(const TIniStream* settings, const QString& agentsFolder);

// The characters' folder below the program folder.
QString AgentsFolder();

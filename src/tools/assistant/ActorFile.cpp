/*
 * Turns an actor file into a checked TActor and answers questions about a loaded one. Loading runs
 * through three functions, each passing its result to the next: the file's bytes, the INI stream
 * made from them, and the actor built from its sections. Sizes, counts and frame numbers are held
 * against ActorLimits and the sheet, so code that uses a loaded actor can rely on them. The
 * caller's actor is emptied at the start and filled only when everything has passed. The query
 * functions only read the actor and refer to animations by their 0-based place in the file.
 */
#include "tools/assistant/ActorFile.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfFindFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

const QString kActor = QStringLiteral("Actor");

// Stores the reason, if the caller wants one, and returns false, so a failed check can end its
// function in a single statement.
bool fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// A whole number within [lo, hi]; blanks around it are allowed, nothing else.
bool readNumber(const QString& text, int lo, int hi, int& out) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    // Set only after the checks, so a refused text leaves the caller's value as it was.
    out = v;
    return true;
}

// Splits "0:120,1:80" into frames and stops at the first bad item. Empty items are skipped, so a
// trailing comma does no harm. Frames read before an error stay in the list; ParseActor drops the
// whole animation then.
bool parseFrames(const QString& text, int cells, QList<TActorFrame>& frames, QString& why) {
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (items.isEmpty()) {
        why = QStringLiteral("no frames");
        return false;
    }
    if (items.size() > ActorLimits::MaxFrames) {
        why = QStringLiteral("too many frames");
        return false;
    }
    for (const QString& item : items) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        TActorFrame f;
        // The highest picture allowed is cells - 1, so each stored index has a cell in the sheet.
        // All that follows the first colon must be one number, which makes "1:2:3" a bad frame.
        if (colon < 0 || !readNumber(item.left(colon), 0, cells - 1, f.index) ||
            !readNumber(item.mid(colon + 1), 1, ActorLimits::MaxFrameMs, f.ms)) {
            why = QStringLiteral("bad frame \"%1\"").arg(item.trimmed());
            return false;
        }
        frames.append(f);
    }
    return true;
}

} // namespace

QImage TActor::Frame(int index) const {
    // The comparison with FrameCount() also rules out a sheet narrower than one picture, so
    // `columns` below is at least 1 and the divisions by it are sound.
    if (sheet.isNull() || width <= 0 || height <= 0 || index < 0 || index >= FrameCount())
        return QImage();
    const int columns = sheet.width() / width;
    // Cells are counted row by row. In a sheet 300 pixels wide with pictures of 96 x 112 there are
    // 3 columns, so index 4 is column 1 of row 1, copied from x = 96, y = 112.
    return sheet.copy((index % columns) * width, (index / columns) * height, width, height);
}

int TActor::FrameCount() const {
    if (sheet.isNull() || width <= 0 || height <= 0)
        return 0;
    // Only whole cells count: a sheet of 300 x 230 with pictures of 96 x 112 holds 3 * 2 = 6, and
    // the rest at the right and bottom edge is ignored.
    return (sheet.width() / width) * (sheet.height() / height);
}

QString TActor::Info(const QString& key) const {
    if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        return name;
    if (key.compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0)
        return language;
    if (key.compare(QLatin1String("Comments"), Qt::CaseInsensitive) == 0)
        return comments;
    return QString();
}

// Works for the negative values too: Show and Hide find their animations here, and None finds the
// first one without a category. AnimationsOfCategory gives nothing for those.
int TActor::FirstOfCategory(int category) const {
    for (int i = 0; i < animations.size(); ++i)
        if (animations[i].category == category)
            return i;
    return -1;
}

// The parser does not insist on unique names; of several equal ones the first in the file wins.
int TActor::IndexOf(const QString& animationName) const {
    for (int i = 0; i < animations.size(); ++i)
        if (animations[i].name.compare(animationName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ParseActor(const TIniStream& ini, TActor& actor, QString* error) {
    actor = TActor();
    if (!ini.SectionExists(kActor))
        return fail(error, QStringLiteral("no [Actor] section"));

    // Everything is read into this local actor, so an early return cannot leave half a character
    // with the caller.
    TActor a;
    a.name = ini.ReadString(kActor, QStringLiteral("Name"), QString()).trimmed();
    a.language = ini.ReadString(kActor, QStringLiteral("Language"), QString());
    a.comments = ini.ReadString(kActor, QStringLiteral("Comments"), QString());
    if (a.name.isEmpty())
        return fail(error, QStringLiteral("the character has no name"));
    // A missing Width or Height arrives as the empty default, which is not a number, and fails
    // here as well.
    if (!readNumber(ini.ReadString(kActor, QStringLiteral("Width"), QString()), ActorLimits::MinSide,
                    ActorLimits::MaxSide, a.width) ||
        !readNumber(ini.ReadString(kActor, QStringLiteral("Height"), QString()), ActorLimits::MinSide,
                    ActorLimits::MaxSide, a.height))
        return fail(error, QStringLiteral("bad picture size"));

    // Decoding is strict: without this option Qt would skip foreign characters and deliver damaged
    // bytes. Empty text decodes without an error, hence the second test below.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        ini.ReadString(kActor, QStringLiteral("Sheet"), QString()).trimmed().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return fail(error, QStringLiteral("the picture sheet is not Base64"));
    QByteArray png = decoded.decoded;
    // The buffer only refers to `png`, which therefore has to stay alive and unchanged until the
    // picture has been read.
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    // The size is checked before anything is decoded: a header may claim any size.
    if (!size.isValid() || size.width() > ActorLimits::MaxSheetSide ||
        size.height() > ActorLimits::MaxSheetSide)
        return fail(error, QStringLiteral("the picture sheet is not a PNG picture of a usable size"));
    // Guarantees at least one column and one row, so picture 0, the resting picture, exists in
    // every actor that loads.
    if (size.width() < a.width || size.height() < a.height)
        return fail(error, QStringLiteral("the picture sheet is smaller than one picture"));
    if (!reader.read(&a.sheet) || a.sheet.isNull())
        return fail(error, QStringLiteral("the picture sheet cannot be read"));
    // Gives the sheet one known pixel format with transparency, whatever kind of PNG it came from.
    a.sheet = a.sheet.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int cells = a.FrameCount();

    // The first missing number ends the list: with sections 1, 2 and 4 only two animations are
    // read. The limit is tested after the section was found, so exactly 256 are accepted and a
    // 257th makes the file fail. A character without animations is valid.
    for (int n = 1;; ++n) {
        const QString section = QStringLiteral("Animation%1").arg(n);
        if (!ini.SectionExists(section))
            break;
        if (n > ActorLimits::MaxAnimations)
            return fail(error, QStringLiteral("too many animations"));
        TActorAnimation anim;
        anim.name = ini.ReadString(section, QStringLiteral("Name"), QString()).trimmed();
        if (anim.name.isEmpty())
            return fail(error, QStringLiteral("animation %1 has no name").arg(n));
        // Missing and "-1" keep the default None. Show and Hide can be given by word only, since
        // their internal values -2 and -3 lie outside the range that readNumber accepts.
        const QString category = ini.ReadString(section, QStringLiteral("Category"), QString()).trimmed();
        if (category.compare(QLatin1String("Show"), Qt::CaseInsensitive) == 0)
            anim.category = ActorCategory::Show;
        else if (category.compare(QLatin1String("Hide"), Qt::CaseInsensitive) == 0)
            anim.category = ActorCategory::Hide;
        else if (!category.isEmpty() && category != QLatin1String("-1") &&
                 !readNumber(category, 0, ActorLimits::MaxCategory, anim.category))
            return fail(error, QStringLiteral("animation %1 has a bad category").arg(n));
        // A missing entry counts as 0, but other spellings such as "true" are refused rather than
        // guessed at.
        const QString idle = ini.ReadString(section, QStringLiteral("Idle"), QStringLiteral("0")).trimmed();
        if (idle != QLatin1String("0") && idle != QLatin1String("1"))
            return fail(error, QStringLiteral("animation %1 has a bad idle flag").arg(n));
        anim.idle = idle == QLatin1String("1");
        QString why;
        if (!parseFrames(ini.ReadString(section, QStringLiteral("Frames"), QString()), cells, anim.frames,
                         why))
            return fail(error, QStringLiteral("animation %1: %2").arg(n).arg(why));
        a.animations.append(anim);
    }
    // Reached only when every section was good; this is the one place that hands data to the
    // caller.
    actor = std::move(a);
    return true;
}

bool ParseActorText(const QByteArray& text, TActor& actor, QString* error) {
    actor = TActor();
    // QBuffer wants an array it could write to, so it gets a copy. Qt shares the bytes between
    // both until one is changed, so this costs little.
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TIniStream ini;
    if (!ini.LoadFromStream(buffer))
        return fail(error, QStringLiteral("the file cannot be read"));
    return ParseActor(ini, actor, error);
}

bool LoadActorFile(const QString& path, TActor& actor, QString* error) {
    actor = TActor();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open \"%1\"").arg(path));
    // Tested before readAll(), so an oversized file never gets into memory. As Base64 needs 4
    // characters for 3 bytes, 16 MiB of text leaves room for a sheet of about 12 MiB.
    if (file.size() > ActorLimits::MaxFileSize)
        return fail(error, QStringLiteral("\"%1\" is too large for an actor file").arg(path));
    return ParseActorText(file.readAll(), actor, error);
}

// None, Show and Hide are negative and drop out here: animations with the categories 5, 1, Show, 5
// give the list 1, 5.
QList<int> ActorCategories(const TActor& actor) {
    QList<int> result;
    for (const TActorAnimation& a : actor.animations)
        if (a.category >= 0 && a.category <= ActorLimits::MaxCategory && !result.contains(a.category))
            result.append(a.category);
    std::sort(result.begin(), result.end());
    return result;
}

int ChooseAnimateCategory(const TActor& actor, const std::function<int(int)>& random) {
    const QList<int> categories = ActorCategories(actor);
    if (categories.isEmpty())
        return -1;
    // Without a generator the first category is taken. The clamp below keeps the access inside the
    // list even if the callback returns its own upper bound or a negative number.
    const int pick = random ? random(int(categories.size())) : 0;
    return categories[std::clamp(pick, 0, int(categories.size()) - 1)];
}

QList<int> AnimationsOfCategory(const TActor& actor, int category) {
    QList<int> result;
    for (int i = 0; i < actor.animations.size(); ++i)
        if (actor.animations[i].category == category && category >= 0)
            result.append(i);
    return result;
}

// The idle flag is independent of the category, so an animation can be in this list and in that of
// its category.
QList<int> IdleAnimations(const TActor& actor) {
    QList<int> result;
    for (int i = 0; i < actor.animations.size(); ++i)
        if (actor.animations[i].idle)
            result.append(i);
    return result;
}

bool CanUseAgents(const TIniStream* settings, const QString& agentsFolder) {
    // Without settings the option counts as off. The folder is searched only when the option is
    // on.
    const bool force = settings && settings->ReadBool(QStringLiteral("Options"),
                                                      QStringLiteral("ForceOffice4Agents"), false);
    if (!force)
        return true;
    TqfFindFile finder;
    finder.Directory = agentsFolder;
    finder.Filter = QStringLiteral("*.paf");
    finder.Execute();
    return !finder.Files.isEmpty();
}

QString AgentsFolder() {
    return AppDir + QStringLiteral("/Agents");
}

#include "qfUnits/IniStreams.h"

#include <QIODevice>

TIniLines& TIniLines::operator=(const TIniLines& o) { m_lines = o.m_lines; ++m_revision; return *this; }
TIniLines& TIniLines::operator=(const QStringList& l) { m_lines = l; ++m_revision; return *this; }
QString TIniLines::text() const { return {}; }
void TIniLines::clear() { m_lines.clear(); ++m_revision; }
void TIniLines::setText(const QString&) { ++m_revision; }
void TIniLines::append(const QString& l) { m_lines.append(l); ++m_revision; }
void TIniLines::append(const QStringList& l) { m_lines.append(l); ++m_revision; }
void TIniLines::insert(qsizetype i, const QString& l) { m_lines.insert(i, l); ++m_revision; }
void TIniLines::replace(qsizetype i, const QString& l) { m_lines.replace(i, l); ++m_revision; }
void TIniLines::removeAt(qsizetype i) { m_lines.removeAt(i); ++m_revision; }
void TIniLines::remove(qsizetype i, qsizetype n) { m_lines.remove(i, n); ++m_revision; }
TIniStream::TIniStream() = default;
TIniStream::TIniStream(const QString&) {}
std::unique_ptr<TIniStream> TIniStream::Create() { return std::make_unique<TIniStream>(); }
std::unique_ptr<TIniStream> TIniStream::CreateFromFile(const QString& f) { return std::make_unique<TIniStream>(f); }
TIniStream::~TIniStream() = default;
bool TIniStream::IsSectionLine(const QString& line) { return false; }
bool TIniStream::LoadFromFile(const QString& FileName) { return false; }
void TIniStream::SaveToFile(const QString& FileName) const {}
bool TIniStream::LoadFromStream(QIODevice& Stream) { return false; }
void TIniStream::SaveToStream(QIODevice& Stream) const {}
int TIniStream::SectionStart(const QString& Section) const { return 0; }
int TIniStream::SectionEnd(const QString& Section) const { return 0; }
int TIniStream::SectionCount() const { return 0; }
bool TIniStream::SectionExists(const QString& Section) const { return false; }
bool TIniStream::KeyExists(const QString& Section, const QString& Key) const { return false; }
bool TIniStream::ValueExists(const QString& Section, const QString& Key) const { return false; }
void TIniStream::ReadSections(QStringList& Strings) const {}
void TIniStream::ReadSection(const QString& Section, QStringList& Strings) const {}
void TIniStream::ReadSectionEx(const QString& Section, QStringList& Strings) const {}
void TIniStream::ReadSectionComments(const QString& Section, QStringList& Strings) const {}
void TIniStream::ReadSectionValues(const QString& Section, QStringList& Strings) const {}
void TIniStream::ReadSectionValuesEx(const QString& Section, QStringList& Strings) const {}
void TIniStream::ReadSectionValuesOnly(const QString& Section, QStringList& Strings) const {}
void TIniStream::EraseSection(const QString& Section) {}
void TIniStream::EraseSectionContent(const QString& Section) {}
void TIniStream::DeleteKey(const QString& Section, const QString& Key) {}
QString TIniStream::ReadString(const QString& Section, const QString& Key, const QString& Default) const { return {}; }
void TIniStream::WriteString(const QString& Section, const QString& Key, const QString& Value) {}
bool TIniStream::ReadBool(const QString& Section, const QString& Key, bool Default) const { return false; }
void TIniStream::WriteBool(const QString& Section, const QString& Key, bool Value) {}
int TIniStream::ReadInteger(const QString& Section, const QString& Key, int Default) const { return 0; }
void TIniStream::WriteInteger(const QString& Section, const QString& Key, int Value) {}
qint64 TIniStream::ReadInt64(const QString& Section, const QString& Key, qint64 Default) const { return 0; }
void TIniStream::WriteInt64(const QString& Section, const QString& Key, qint64 Value) {}
double TIniStream::ReadFloat(const QString& Section, const QString& Key, double Default) const { return 0; }
double TIniStream::ReadFloatEx(const QString& Section, const QString& Key, double Default) const { return 0; }
void TIniStream::WriteFloat(const QString& Section, const QString& Key, double Value) {}
QDateTime TIniStream::ReadDate(const QString& Section, const QString& Key, const QDateTime& Default) const { return {}; }
void TIniStream::WriteDate(const QString& Section, const QString& Key, const QDateTime& Value) {}
void TIniStream::WriteStrings(const QString& Section, const QString& Key, const QStringList* Strings) {}
void TIniStream::WriteStrings(const QString& Section, const QString& Key, const QStringList& Strings) {}
bool TIniStream::ReadStrings(const QString& Section, const QString& Key, QStringList* Strings) const { return false; }
bool TIniStream::ReadStrings(const QString& Section, const QString& Key, QStringList& Strings) const { return false; }
void TIniStream::Tidy(bool SortSections, bool SortKeys, bool DropBlankLines, bool DropComments, bool TrimLines, bool NoBlankBetweenSections) {}
QString TIniStream::FloatToText(double Value) { return {}; }
bool TIniStream::TextToFloat(const QString& Text, double& Value) { return false; }
double TIniStream::StrToFloatTolerant(const QString& Text) { return 0; }
double TIniStream::DateTimeToDays(const QDateTime& Value) { return 0; }
bool TIniStream::DaysToDateTime(double Days, QDateTime& Value) { return false; }

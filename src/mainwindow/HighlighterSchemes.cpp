/*
 * Moves attribute schemes between memory and their ".dat" files, and keeps copies of them for
 * going back. Files and snapshot entries are both keyed by componentName(), so two schemes of one
 * name would share a file and an entry. Take has to run before the attributes are edited; Restore
 * then writes back what differs. Null pointers in the scheme lists are skipped.
 */
#include "mainwindow/HighlighterSchemes.h"

#include "mainwindow/AppGlobals.h"

#include <QDir>

QString HighlighterSchemeFolder() {
    return DataDir + QStringLiteral("/Highlighters");
}

// The folder is created even when only loading. True means just that it exists: how a single
// LoadFromFile went does not show in the result.
bool LoadHighlighterSchemes(const QList<TSynAttributeScheme*>& schemes, const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    for (TSynAttributeScheme* s : schemes)
        if (s)
            s->LoadFromFile(folder + QLatin1Char('/') + s->componentName() + QStringLiteral(".dat"));
    return true;
}

bool SaveHighlighterSchemes(const QList<TSynAttributeScheme*>& schemes, const QString& folder,
                            QStringList* failed) {
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // A file that cannot be written does not stop the others; the result turns false and the loop
    // goes on, so `failed` can name several.
    bool ok = true;
    for (TSynAttributeScheme* s : schemes) {
        if (!s)
            continue;
        if (!s->SaveToFile(folder + QLatin1Char('/') + s->componentName() + QStringLiteral(".dat"))) {
            ok = false;
            if (failed)
                *failed << s->componentName();
        }
    }
    return ok;
}

TSynAttributeScheme* EditableHighlighter(TSynAttributeScheme* component,
                                         const QList<TSynAttributeScheme*>& all) {
    if (!component)
        return nullptr;
    TSynAttributeScheme* editable = component;
    // PHP is tested first, so a multi component with both "PHP" and "HTML" in its name gets the
    // PHP part; one with neither stays its own candidate.
    if (component->isMulti()) {
        QString part;
        if (component->componentName().contains(QStringLiteral("PHP"), Qt::CaseInsensitive))
            part = QStringLiteral("SynPHPSynDef");
        else if (component->componentName().contains(QStringLiteral("HTML"), Qt::CaseInsensitive))
            part = QStringLiteral("SynHTMLSynDef");
        if (!part.isEmpty()) {
            // From here the multi component is no longer a candidate: when `all` lacks the part,
            // the result is null. The loop has no break, so the last match counts.
            editable = nullptr;
            for (TSynAttributeScheme* s : all)
                if (s && s->componentName().compare(part, Qt::CaseInsensitive) == 0)
                    editable = s;
        }
    }
    return editable && editable->attributeCount() > 0 ? editable : nullptr;
}

void THighlighterSnapshot::Take(const QList<TSynAttributeScheme*>& schemes) {
    // Drops an earlier snapshot, so schemes missing from the new list leave nothing behind.
    m_attributes.clear();
    for (TSynAttributeScheme* s : schemes) {
        if (!s)
            continue;
        QList<TSynHighlighterAttribute> list;
        for (int i = 0; i < s->attributeCount(); ++i)
            list << s->attribute(i);
        m_attributes.insert(s->componentName(), list);
    }
}

void THighlighterSnapshot::Restore(const QList<TSynAttributeScheme*>& schemes) const {
    for (TSynAttributeScheme* s : schemes) {
        if (!s)
            continue;
        // A scheme without an entry was not part of Take and keeps its present attributes.
        const auto it = m_attributes.constFind(s->componentName());
        if (it == m_attributes.constEnd())
            continue;
        // Attributes are matched by index, up to the shorter of both lists, so a changed count
        // cannot read past the end.
        for (int i = 0; i < s->attributeCount() && i < it->size(); ++i) {
            const TSynHighlighterAttribute& a = it->at(i);
            const TSynHighlighterAttribute& now = s->attribute(i);
            // Only the two colours and the style decide whether an attribute is set again.
            if (a.foreground != now.foreground || a.background != now.background || a.style != now.style)
                s->setAttribute(i, a);
        }
    }
}

// An index without a case gives an empty text.
QString HighlighterSampleText(int index) {
    switch (index) {
    case 1:
        return QStringLiteral("; Summe zweier Zahlen\nstart:  mov  eax, 10\n        add  eax, ebx\n"
                              "        db   \"Text\", 0\n        ret\n");
    // The doubled backslash puts a backslash and an "n" into the sample itself, as an escape
    // within its string.
    case 2:
        return QStringLiteral("#include <stdio.h>\n/* Kommentar */\nint main(void)\n{\n"
                              "    int i = 42;\n    printf(\"%d\\n\", i);\n    return 0;\n}\n");
    // "unbekannt" is no CSS property, just as "foo" in the next sample is no HTML element, so
    // names the language does not know appear as well.
    case 3:
        return QStringLiteral("/* Kommentar */\nbody {\n  color: #336699;\n  margin: 0px;\n"
                              "  font-family: \"Arial\";\n  unbekannt: 1;\n}\n");
    case 4:
        return QStringLiteral("<!-- Kommentar -->\n<html>\n<body bgcolor=\"#FFFFFF\">\n"
                              "  <p class=\"text\">Text &amp; mehr</p>\n  <foo>unbekannt</foo>\n"
                              "</body>\n</html>\n");
    case 5:
        return QStringLiteral("; Kommentar\n[Sektion]\nSchluessel=Wert\nZahl=42\nText=\"Zeichenkette\"\n");
    case 6:
        return QStringLiteral("/** Dokumentation */\npublic class Beispiel {\n    // Kommentar\n"
                              "    private int zahl = 42;\n    String s = \"Text\";\n}\n");
    case 7:
        return QStringLiteral("// Kommentar\nfunction summe(a, b) {\n    var text = \"Ergebnis\";\n"
                              "    return a + b * 42;\n}\n");
    case 8:
        return QStringLiteral("{ Kommentar }\nprogram Beispiel;\n{$R *.res}\nvar\n  i: Integer;\nbegin\n"
                              "  i := 42;\n  WriteLn('Text');\nend.\n");
    case 9:
        return QStringLiteral("# Kommentar\nuse strict;\nmy $zahl = 42;\nmy @liste = (1, 2);\n"
                              "print \"Text $zahl\\n\";\n");
    // Both indexes share one page with PHP embedded in HTML.
    case 10:
    case 11:
        return QStringLiteral("<html>\n<body>\n<?php\n// Kommentar\n/* Block */\n$zahl = 42;\n"
                              "$text = \"Text $zahl\";\necho 'Hallo';\nfunction summe($a, $b) {\n"
                              "    return $a + $b;\n}\n?>\n</body>\n</html>\n");
    case 12:
        return QStringLiteral("# Kommentar\ndef summe(a, b):\n    \"\"\"Dokumentation\"\"\"\n"
                              "    zahl = 42\n    return a + b + zahl\n");
    case 13:
        return QStringLiteral("-- Kommentar\nSELECT name, COUNT(*) AS anzahl\nFROM kunden\n"
                              "WHERE ort = 'Berlin' AND alter > 42\nORDER BY name;\n");
    case 14:
        return QStringLiteral("<?xml version=\"1.0\"?>\n<!-- Kommentar -->\n<liste typ=\"a\">\n"
                              "  <eintrag>Text &amp; mehr</eintrag>\n  <![CDATA[Daten]]>\n</liste>\n");
    default:
        return QString();
    }
}

#!/usr/bin/env python3
"""Writes the completion lists data/Data/<lang>_ItemsList.dat and <lang>_InsertList.dat.

Line n of an insert list belongs to line n of its item list. Item lines have two columns separated by
"\\column{}" (kind, then the word) with the list's formatting commands; insert texts may hold "|"
(opening | closing part), "»«" (caret marker) and, for Pascal and JavaScript, "\\" for a line break.
The CSS and PHP lists are inserted as they stand (those two lists have no completion handler), so
their inserts hold no markers. Files are Windows-1252 with CR LF line ends.

Run from the repository root: python3 scripts/make-completion-lists.py
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Data")
CARET = "\u00bb\u00ab"  # »«


def item(kind, colour, word):
    return "\\color{%s}%s\\column{}%s" % (colour, kind, word)


def write(name, rows):
    rows = sorted(set(rows), key=lambda r: (r[0].lower(), r[0]))
    for suffix, idx in (("ItemsList", 1), ("InsertList", 2)):
        path = os.path.join(OUT, "%s_%s.dat" % (name, suffix))
        with open(path, "wb") as f:
            f.write("".join(r[idx] + "\r\n" for r in rows).encode("cp1252"))


# --- HTML ---------------------------------------------------------------------------------------
EMPTY_ELEMENTS = "area base br col embed hr img input link meta param source track wbr".split()
ELEMENTS = ("a abbr acronym address article aside audio b bdi bdo big blockquote body button canvas caption "
            "center cite code colgroup data datalist dd del details dfn dialog div dl dt em fieldset "
            "figcaption figure font footer form frame frameset h1 h2 h3 h4 h5 h6 head header hgroup html i "
            "iframe ins kbd label legend li main map mark menu meter nav noframes noscript object ol optgroup "
            "option output p picture pre progress q rp rt ruby s samp script section select small span "
            "strike strong style sub summary sup table tbody td template textarea tfoot th thead time title "
            "tr tt u ul var video").split()
SPECIAL = {
    "a": '<a href="%s">|</a>' % CARET,
    "img": '<img src="%s" alt="">' % CARET,
    "link": '<link rel="stylesheet" type="text/css" href="%s">' % CARET,
    "meta": '<meta name="%s" content="">' % CARET,
    "input": '<input type="%s" name="" value="">' % CARET,
    "form": '<form action="%s" method="post">|</form>' % CARET,
    "script": '<script type="text/javascript">|</script>',
    "style": '<style type="text/css">|</style>',
    "table": '<table>|</table>',
    "iframe": '<iframe src="%s">|</iframe>' % CARET,
    "label": '<label for="%s">|</label>' % CARET,
    "option": '<option value="%s">|</option>' % CARET,
    "td": '<td>|</td>',
    "html": '<html>|</html>',
    "body": '<body>|</body>',
}
ATTRIBUTES = ("accesskey action align alt border cellpadding cellspacing charset checked class cols colspan "
              "content disabled enctype for height href hreflang id lang maxlength method multiple name "
              "onblur onchange onclick ondblclick onfocus onkeydown onkeypress onkeyup onload onmousedown "
              "onmousemove onmouseout onmouseover onmouseup onreset onselect onsubmit onunload readonly rel rows "
              "rowspan selected size src style tabindex target title type valign value width").split()
ENTITIES = "amp lt gt quot nbsp copy reg trade euro auml ouml uuml Auml Ouml Uuml szlig laquo raquo".split()
html = []
for e in ELEMENTS + EMPTY_ELEMENTS:
    ins = SPECIAL.get(e)
    if ins is None:
        ins = "<%s>" % e if e in EMPTY_ELEMENTS else "<%s>|</%s>" % (e, e)
    html.append((e, item("element", "clNavy", e), ins))
for a in ATTRIBUTES:
    html.append((a, item("attribute", "clGreen", a), '%s="%s"' % (a, CARET)))
for n in ENTITIES:
    html.append(("&" + n, item("entity", "clGray", "&" + n + ";"), "&%s;" % n))
write("HTML", html)

# --- CSS ----------------------------------------------------------------------------------------
CSS_PROPS = ("align-items background background-attachment background-color background-image "
             "background-position background-repeat background-size border border-bottom border-collapse "
             "border-color border-left border-radius border-right border-spacing border-style border-top "
             "border-width bottom box-shadow box-sizing clear clip color content cursor direction display "
             "flex flex-direction flex-wrap float font font-family font-size font-style font-variant "
             "font-weight height justify-content left letter-spacing line-height list-style "
             "list-style-image list-style-position list-style-type margin margin-bottom margin-left "
             "margin-right margin-top max-height max-width min-height min-width opacity outline overflow "
             "padding padding-bottom padding-left padding-right padding-top page-break-after "
             "page-break-before position right table-layout text-align text-decoration text-indent "
             "text-shadow text-transform top transform transition vertical-align visibility white-space "
             "width word-spacing z-index").split()
CSS_VALUES = ("absolute auto baseline block bold bolder both center collapse dashed dotted double fixed flex "
              "hidden inherit inline inline-block italic justify left lighter line-through middle none normal "
              "nowrap oblique overline pointer relative repeat repeat-x repeat-y right scroll solid static "
              "sticky underline uppercase lowercase visible").split()
CSS_PSEUDO = "active after before first-child first-letter first-line focus hover last-child link visited".split()
css = [(p, item("property", "clGreen", p), p + ": ") for p in CSS_PROPS]
css += [(v, item("value", "clTeal", v), v) for v in CSS_VALUES]
css += [(":" + p, item("pseudo", "clPurple", ":" + p), p) for p in CSS_PSEUDO]
write("css", css)

# --- PHP ----------------------------------------------------------------------------------------
PHP_KEYWORDS = ("abstract and array as break callable case catch class clone const continue declare default "
                "do echo else elseif empty enddeclare endfor endforeach endif endswitch endwhile enum extends "
                "final finally fn for foreach function global goto if implements include include_once "
                "instanceof insteadof interface isset list match namespace new or print private protected "
                "public readonly require require_once return static switch throw trait try unset use var "
                "while xor yield").split()
PHP_FUNCTIONS = ("abs addslashes array_filter array_key_exists array_keys array_map array_merge array_pop "
                 "array_push array_reverse array_search array_shift array_slice array_splice array_sum "
                 "array_unique array_unshift array_values basename ceil chr count date define dirname "
                 "explode fclose feof fgets file file_exists file_get_contents file_put_contents floor "
                 "fopen fread fwrite header htmlentities htmlspecialchars implode in_array intval is_array "
                 "is_numeric is_string json_decode json_encode ksort max md5 microtime min mkdir mktime "
                 "nl2br number_format ord preg_match preg_match_all preg_replace preg_split print_r "
                 "rand round rtrim serialize session_destroy session_start setcookie sha1 sort sprintf "
                 "str_contains str_pad str_repeat str_replace str_starts_with strip_tags stripslashes "
                 "strlen strpos strrpos strtolower strtotime strtoupper substr time trim ucfirst unlink "
                 "unserialize urlencode usort var_dump").split()
PHP_SUPER = "$_COOKIE $_ENV $_FILES $_GET $_POST $_REQUEST $_SERVER $_SESSION $GLOBALS $this".split()
php = [(k, item("keyword", "clNavy", k), k) for k in PHP_KEYWORDS]
php += [(f, item("function", "clBlue", f), f + "(") for f in PHP_FUNCTIONS]
php += [(v, item("variable", "clPurple", v), v) for v in PHP_SUPER]
write("PHP", php)

# --- XSLT 1.0 -----------------------------------------------------------------------------------
XSL = {
    "apply-imports": '<xsl:apply-imports/>',
    "apply-templates": '<xsl:apply-templates select="%s"/>' % CARET,
    "attribute": '<xsl:attribute name="%s">|</xsl:attribute>' % CARET,
    "attribute-set": '<xsl:attribute-set name="%s">|</xsl:attribute-set>' % CARET,
    "call-template": '<xsl:call-template name="%s">|</xsl:call-template>' % CARET,
    "choose": '<xsl:choose>|</xsl:choose>',
    "comment": '<xsl:comment>|</xsl:comment>',
    "copy": '<xsl:copy>|</xsl:copy>',
    "copy-of": '<xsl:copy-of select="%s"/>' % CARET,
    "decimal-format": '<xsl:decimal-format name="%s"/>' % CARET,
    "element": '<xsl:element name="%s">|</xsl:element>' % CARET,
    "fallback": '<xsl:fallback>|</xsl:fallback>',
    "for-each": '<xsl:for-each select="%s">|</xsl:for-each>' % CARET,
    "if": '<xsl:if test="%s">|</xsl:if>' % CARET,
    "import": '<xsl:import href="%s"/>' % CARET,
    "include": '<xsl:include href="%s"/>' % CARET,
    "key": '<xsl:key name="%s" match="" use=""/>' % CARET,
    "message": '<xsl:message>|</xsl:message>',
    "namespace-alias": '<xsl:namespace-alias stylesheet-prefix="%s" result-prefix=""/>' % CARET,
    "number": '<xsl:number value="%s"/>' % CARET,
    "otherwise": '<xsl:otherwise>|</xsl:otherwise>',
    "output": '<xsl:output method="%s"/>' % CARET,
    "param": '<xsl:param name="%s"/>' % CARET,
    "preserve-space": '<xsl:preserve-space elements="%s"/>' % CARET,
    "processing-instruction": '<xsl:processing-instruction name="%s">|</xsl:processing-instruction>' % CARET,
    "sort": '<xsl:sort select="%s"/>' % CARET,
    "strip-space": '<xsl:strip-space elements="%s"/>' % CARET,
    "stylesheet": '<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">|</xsl:stylesheet>',
    "template": '<xsl:template match="%s">|</xsl:template>' % CARET,
    "text": '<xsl:text>|</xsl:text>',
    "transform": '<xsl:transform version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">|</xsl:transform>',
    "value-of": '<xsl:value-of select="%s"/>' % CARET,
    "variable": '<xsl:variable name="%s" select=""/>' % CARET,
    "when": '<xsl:when test="%s">|</xsl:when>' % CARET,
    "with-param": '<xsl:with-param name="%s" select=""/>' % CARET,
}
XPATH = ("boolean ceiling concat contains count current document element-available false floor "
         "format-number function-available generate-id id key lang last local-name name namespace-uri "
         "normalize-space not number position round starts-with string string-length substring "
         "substring-after substring-before sum system-property translate true unparsed-entity-uri").split()
xsl = [("xsl:" + k, item("element", "clNavy", "xsl:" + k), v) for k, v in XSL.items()]
xsl += [(f, item("function", "clTeal", f + "()"), f + "(%s)" % CARET) for f in XPATH]
write("xsl", xsl)

# --- Pascal -------------------------------------------------------------------------------------
PAS_KEYWORDS = ("and array as asm case class const constructor destructor div do downto else except exports "
                "file finalization finally for function goto if implementation in inherited initialization "
                "inline interface is label library mod nil not object of or out packed procedure program "
                "property raise record repeat resourcestring set shl shr string then threadvar to try type "
                "unit until uses var while with xor").split()
PAS_BLOCKS = {
    "begin": "begin\\end;",
    "try": "try\\finally\\end;",
    "case": "case  of\\end;",
    "record": "record\\end;",
    "repeat": "repeat\\until ;",
}
PAS_ROUTINES = ("Abs Append Assign Assigned BlockRead BlockWrite Chr Close Concat Copy Dec Delete Dispose "
                "EOF Exclude Exit FileExists FillChar Finalize FloatToStr Format FreeAndNil FreeMem GetMem "
                "High Inc Include IntToStr Length Low LowerCase Move New Odd Ord Pos Pred Random Randomize "
                "Read ReadLn Reset Rewrite Round SetLength SizeOf Str StrToInt StrToIntDef Succ Trim Trunc "
                "UpperCase Val Write WriteLn").split()
pas = [(k, item("keyword", "clNavy", k), k) for k in PAS_KEYWORDS if k not in PAS_BLOCKS]
pas += [(k, item("keyword", "clNavy", k), v) for k, v in PAS_BLOCKS.items()]
pas += [(r, item("routine", "clTeal", r), r + "(%s)" % CARET) for r in PAS_ROUTINES]
write("pas", pas)

# --- JavaScript ---------------------------------------------------------------------------------
JS_KEYWORDS = ("break case catch class const continue debugger default delete do else export extends "
               "false finally for function if import in instanceof let new null return super switch this "
               "throw true try typeof undefined var void while with yield").split()
JS_BLOCKS = {
    "if": "if () {\\}",
    "for": "for (let i = 0; i < ; i++) {\\}",
    "while": "while () {\\}",
    "function": "function () {\\}",
    "try": "try {\\} catch (e) {\\}",
    "switch": "switch () {\\}",
}
JS_OBJECTS = "Array Boolean Date JSON Math Number Object Promise RegExp String console document window".split()
JS_METHODS = ("addEventListener alert appendChild charAt concat confirm createElement encodeURIComponent "
              "decodeURIComponent filter forEach getAttribute getElementById getElementsByClassName "
              "getElementsByTagName indexOf join log map parseFloat parseInt prompt push querySelector "
              "querySelectorAll reduce removeChild removeEventListener replace setAttribute setInterval "
              "setTimeout slice sort splice split substring toFixed toLowerCase toString toUpperCase "
              "clearInterval clearTimeout").split()
JS_PROPERTIES = "body className innerHTML length location style value".split()
js = [(k, item("keyword", "clNavy", k), k) for k in JS_KEYWORDS if k not in JS_BLOCKS]
js += [(k, item("keyword", "clNavy", k), v) for k, v in JS_BLOCKS.items()]
js += [(o, item("object", "clGreen", o), o) for o in JS_OBJECTS]
js += [(m, item("method", "clTeal", m + "()"), m + "(%s)" % CARET) for m in JS_METHODS]
js += [(p, item("property", "clPurple", p), p) for p in JS_PROPERTIES]
write("js", js)

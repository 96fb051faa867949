<?php
// Applies an XSL style sheet to an XML file and writes the result: the preview runs it with the
// request variables "xmlfile" and "xslfile". Only local files are read; nothing is fetched.
$xmlFile = $_GET['xmlfile'] ?? '';
$xslFile = $_GET['xslfile'] ?? '';
if ($xmlFile === '' || $xslFile === '' || !is_file($xmlFile) || !is_file($xslFile)) {
    echo 'transform.php: xmlfile and xslfile must name existing files.';
    exit;
}
if (!class_exists('XSLTProcessor')) {
    echo 'transform.php: the PHP engine has no XSL extension.';
    exit;
}
$options = LIBXML_NONET;
$xml = new DOMDocument();
$xsl = new DOMDocument();
if (!$xml->load($xmlFile, $options) || !$xsl->load($xslFile, $options)) {
    echo 'transform.php: the files could not be read as XML.';
    exit;
}
$processor = new XSLTProcessor();
$processor->setSecurityPrefs(XSL_SECPREF_DEFAULT);
$processor->importStylesheet($xsl);
$result = $processor->transformToXml($xml);
echo $result === false ? 'transform.php: the transformation failed.' : $result;

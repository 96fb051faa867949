<?php
// Neue PHP-Seite
$title = 'Neue Seite';
?>
<!DOCTYPE html>
<html lang="de">
<head>
  <meta charset="utf-8">
  <title><?php echo htmlspecialchars($title); ?></title>
</head>
<body>
  <h1><?php echo htmlspecialchars($title); ?></h1>

</body>
</html>

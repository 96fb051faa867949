#!/usr/bin/env bash
# Draws the program icon (data/Data/icon.png), the default background of the document area
# (data/Lorvin.png, a seamless tile) and the splash picture (data/Data/splash.png) with ImageMagick. The PNGs are committed; run this only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")/../../../data"

# Icon: a rounded blue tile with a stylised angle bracket pair and an orange slash, 128 x 128.
convert -size 128x128 xc:none \
  -fill '#1f3a68' -draw 'roundrectangle 4,4 123,123 22,22' \
  -fill '#3f8fc8' -draw 'roundrectangle 10,10 117,117 18,18' \
  -stroke white -strokewidth 10 -fill none -draw 'polyline 48,36 22,64 48,92' -draw 'polyline 80,36 106,64 80,92' \
  -stroke '#f0a040' -strokewidth 10 -draw 'line 72,30 56,98' \
  -depth 8 Data/icon.png

# Background tile, 160 x 160: a pale blue-grey ground with the icon's bracket pair as a faint
# watermark, so the tiled document area stays calm behind the windows.
convert -size 160x160 xc:'#dfe5ee' \
  -stroke 'rgba(31,58,104,0.07)' -strokewidth 8 -fill none \
  -draw 'polyline 62,56 42,80 62,104' -draw 'polyline 98,56 118,80 98,104' \
  -stroke 'rgba(240,160,64,0.10)' -draw 'line 90,50 70,110' \
  -depth 8 Lorvin.png

# Splash picture, 350 x 218: a diagonal gradient with faint code lines and the product name.
convert -size 350x218 gradient:'#1f3a68-#3f8fc8' -rotate 0 \
  -fill 'rgba(255,255,255,0.10)' \
  -draw 'rectangle 20,30 170,38' -draw 'rectangle 36,46 220,54' -draw 'rectangle 36,62 150,70' \
  -draw 'rectangle 52,78 250,86' -draw 'rectangle 52,94 200,102' -draw 'rectangle 36,110 120,118' \
  -draw 'rectangle 20,126 90,134' -draw 'rectangle 20,150 210,158' -draw 'rectangle 36,166 160,174' \
  -fill 'rgba(240,160,64,0.9)' -draw 'circle 300,60 300,30' \
  -fill 'rgba(255,255,255,0.85)' -draw 'circle 300,60 300,44' \
  -fill white -font DejaVu-Sans-Bold -pointsize 40 -gravity southeast -annotate +16+34 'Lorvin' \
  -fill '#f0c080' -font DejaVu-Sans -pointsize 13 -gravity southeast -annotate +18+16 'web development environment' \
  -depth 8 Data/splash.png

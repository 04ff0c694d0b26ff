#!/usr/bin/env bash
# Draws the sharing pages' images at the sizes the pages give them (ImageMagick, DejaVu fonts).
set -euo pipefail
cd "$(dirname "$0")/../Resources/WiFi/Images"
font=DejaVu-Sans-Bold

tab() { # file width label background foreground
    convert -size "$2x32" "xc:$4" -font "$font" -pointsize 14 -fill "$5" -gravity center \
        -annotate 0 "$3" -strip "$1"
}

convert -size 372x99 gradient:'#3a6ea5-#20242a' -font "$font" -pointsize 34 -fill white \
    -gravity west -annotate +24+0 'Pelmo WiFi' -strip BrowserPreview_01.jpg
tab Photos_Selected.jpg 102 Photos '#3a6ea5' white
tab Photos.jpg 102 Photos '#2f353d' '#b8c0c8'
tab Video_Selected.jpg 103 Videos '#3a6ea5' white
tab Videos.jpg 103 Videos '#2f353d' '#b8c0c8'
convert -size 125x167 xc:none -fill none -stroke 'rgba(255,255,255,0.85)' -strokewidth 4 \
    -draw 'rectangle 2,2 122,164' -strip ph_overlay.png
convert -size 125x167 xc:none -fill none -stroke 'rgba(255,255,255,0.85)' -strokewidth 4 \
    -draw 'rectangle 2,2 122,164' -fill 'rgba(255,255,255,0.85)' -stroke none \
    -draw 'polygon 48,60 48,108 88,84' -strip Play.png
convert -size 130x28 xc:'#3a6ea5' -font "$font" -pointsize 13 -fill white -gravity center \
    -annotate 0 'Download' -strip Download.png

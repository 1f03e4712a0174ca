#!/usr/bin/env bash
# Draws page 1 and the middle page of PDF files this project did not write
# (Debian documentation under /usr/share/doc, and files made here by
# Ghostscript, cairo, img2pdf and tiff2pdf) with folvex_draw and with
# pdftoppm at 100 dpi, and reports the PSNR of each page after both are
# turned grey and blurred (scripts/compare_drawing.py).
#
#   bash scripts/compare-drawing.sh [build folder] [max files]
#
# The build folder (default build-release, made and built when missing)
# must hold bin/folvex_draw. The table goes to <build folder>/compare-drawing.csv
# and the page images to <build folder>/compare-drawing/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
max=${2:-80}

# The documentation packages whose PDFs are compared (pdfTeX, MetaPost,
# beamer, groff, gnuplot, Asymptote, dblatex and texinfo output), and the
# tools of the comparison itself.
packages=(
  gnuplot-doc asymptote-doc r-doc-pdf texlive-metapost-doc dblatex-doc maxima-doc octave-doc zsh-doc groff
  texlive-latex-recommended-doc
  poppler-utils qpdf ghostscript img2pdf libtiff-tools imagemagick python3-numpy python3-pil
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ ! -x $build/bin/folvex_draw ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" --target folvex_draw
fi

work=$build/compare-drawing
mkdir -p "$work/made"
made=$work/made

# Files of the other producers, made from the same drawing.
convert -size 850x1100 xc:white -fill navy -draw "rectangle 80,80 770,200" -fill firebrick \
  -draw "circle 425,600 425,400" -fill black -pointsize 28 -draw "text 100,950 'Scanned page, colour'" \
  -units PixelsPerInch -density 100 "$made/scan.png"
convert "$made/scan.png" -quality 85 "$made/scan.jpg"
img2pdf -o "$made/img2pdf-jpeg.pdf" "$made/scan.jpg"
convert "$made/scan.png" -colorspace Gray -monochrome -compress Group4 "$made/scan-g4.tif"
tiff2pdf -o "$made/tiff2pdf-g4.pdf" "$made/scan-g4.tif"
convert "$made/scan.png" -depth 8 -compress zip "$made/scan-rgb.tif"
tiff2pdf -o "$made/tiff2pdf-rgb.pdf" "$made/scan-rgb.tif"
# Ghostscript's pdfwrite: a page set by groff as PostScript, and a drawing of
# curves, strokes, a shading and an image.
printf '%s\n' '.TL' 'Through Ghostscript' '.PP' 'PostScript text set by groff, made a PDF file by ps2pdf,' \
  'with rules, \(*a and \(em dashes.' | groff -ms -Tps > "$made/groff-ms.ps"
ps2pdf "$made/groff-ms.ps" "$made/gs-groff.pdf"
cat > "$made/drawing.ps" <<'EOF'
%!PS
/Helvetica-Bold findfont 36 scalefont setfont
72 700 moveto (Ghostscript) show
0.2 0.4 0.8 setrgbcolor 4 setlinewidth
newpath 72 600 moveto 200 680 300 520 540 640 curveto stroke
1 0 0 setrgbcolor newpath 306 400 100 0 360 arc fill
0 setgray 0.5 setlinewidth 72 100 moveto 540 100 lineto stroke
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 540 0]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [true true] >>
gsave 72 150 468 100 rectclip shfill grestore
gsave 400 200 translate 100 100 scale 8 8 8 [8 0 0 -8 0 8]
  {<00ff00ff00ff00ffff00ff00ff00ff0000ff00ff00ff00ffff00ff00ff00ff00>} image grestore
showpage
EOF
ps2pdf "$made/drawing.ps" "$made/gs-drawing.pdf"
groff -ms -Tpdf > "$made/groff-ms.pdf" <<'EOF'
.TL
A groff page
.AU
Someone
.NH
Section
.PP
Text set by groff's pdf device in the standard fonts, with \(*a, \(*b and \(em dashes, and an equation
x sub 1 = y sup 2 made by hand. Underscores ___ and rules follow.
.sp
\l'3i'
EOF
# The documentation files, compressed ones unpacked, one from each package
# (each TeX Live documentation folder counting as one) before a second.
mkdir -p "$work/unpacked"
while IFS= read -r gz; do
  out=$work/unpacked/$(echo "${gz#/usr/share/doc/}" | tr '/' '_')
  out=${out%.gz}
  [[ -f $out ]] || gzip -dc "$gz" > "$out" || rm -f "$out"
done < <(find /usr/share/doc -name '*.pdf.gz' 2>/dev/null | sort)
mapfile -t docs < <(
  { find /usr/share/doc -name '*.pdf' -size -40M 2>/dev/null; find "$work/unpacked" -name '*.pdf'; } | sort |
    awk -F/ '{ g = $0 ~ /texlive-doc/ ? $6 "/" (NF > 7 ? $7 : "") : ($0 ~ /unpacked/ ? substr($NF, 1, index($NF, "_")) : $5);
               n[g]++; print n[g] "\t" $0 }' | sort -s -n -k1,1 | cut -f2-)
# cairo rewrites two of the documentation files.
for i in 0 1; do
  if ((${#docs[@]} > i)); then pdftocairo -pdf -f 1 -l 3 "${docs[$i]}" "$made/cairo-$i.pdf" || true; fi
done

{
  ls "$made"/*.pdf
  printf '%s\n' "${docs[@]}" | head -n "$max"
} > "$work/files.txt"

/usr/bin/python3 "$root/scripts/compare_drawing.py" --tool "$build/bin/folvex_draw" --dpi 100 \
  --csv "$build/compare-drawing.csv" --keep "$work/pages" < "$work/files.txt"

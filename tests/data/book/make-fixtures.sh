#!/usr/bin/env bash
# Writes the book exchange-file fixtures byte for byte: the text is typed here in UTF-8 with LF
# line ends and turned into what the Windows registry editor writes (CRLF; code page 1251 for
# REGEDIT4, UTF-16LE with a byte order mark for version 5.00). Run it from this folder.
set -euo pipefail

crlf() { sed 's/$/\r/'; }

# The export of the book key after a book of five was saved, an entry was chosen and a book of
# three was saved over it, as the Windows editor writes a key: values in the order they were
# first created and a blank line at the end. The save removed the two triples past ItemsCount.
crlf <<'EOF' | iconv -f UTF-8 -t CP1251 > export.zvrk
REGEDIT4

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"name0"="Андрей"
"phone0"="+79161112233"
"operator0"="МТС"
"name1"="Борис \"Бритва\""
"phone1"="+7 916 123 45 67"
"operator1"="МегаФон - Урал "
"name2"="C:\\Книги\\Ёлка"
"phone2"="+79221234567"
"operator2"="МегаФон - Урал"
"ItemsCount"=dword:00000003
"BookLastNameSelect"="Борис \"Бритва\""
"BookLastTelSelect"="9161234567"

EOF

# A book exported by the editor of a newer Windows, which writes Unicode files.
{ printf '\xff\xfe'; crlf <<'EOF' | iconv -f UTF-8 -t UTF-16LE; } > unicode.zvrk
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"ItemsCount"=dword:00000002
"name0"="Ёжик \"в тумане\""
"phone0"="+79161234567"
"operator0"="МТС"
"name1"="anna"
"phone1"="+79031234567"
"operator1"="МегаФон - Дальний Восток"
"BookLastNameSelect"="anna"
"BookLastTelSelect"="9031234567"

EOF

# A book file that also names the proxy settings, the zone map, a subkey of the book and
# another root; a second section of the book key is spelled in lower case.
crlf <<'EOF' | iconv -f UTF-8 -t CP1251 > with-proxy.zvrk
REGEDIT4

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK]
"proxyaddr"="evil.example.net"
"proxyport"="3128"
"EnableProxy"=dword:00000001

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"ItemsCount"=dword:00000001
"name0"="Мария"
"phone0"="+79031234567"
"operator0"="БИЛАЙН"

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK\Sub]
"x"="y"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings\ZoneMap\Domains\example.net]
"http"=dword:00000002

[HKEY_LOCAL_MACHINE\Software\Orvanta]
"x"="y"

[HKEY_CURRENT_USER\software\orvanta\zvrk\book]
"BookLastNameSelect"="Мария"

EOF

# Files that must change nothing.
crlf <<'EOF' | iconv -f UTF-8 -t CP1251 > wrong-header.zvrk
REGEDIT5

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"ItemsCount"=dword:00000001
"name0"="Мария"
"phone0"="+79031234567"
EOF
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x06\x00\x00\x00\x1f\xf3\xffa' > junk.zvrk
# Cut inside the quoted number of phone1.
cut=$(grep -abo '"phone1"' export.zvrk | head -1 | cut -d: -f1)
head -c $((cut + 14)) export.zvrk > truncated.zvrk
# Cut in the middle of a UTF-16 character.
head -c 301 unicode.zvrk > truncated-unicode.zvrk
crlf <<'EOF' | iconv -f UTF-8 -t CP1251 > bad-line.zvrk
REGEDIT4

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"ItemsCount"=dword:00000002
"name0"="Мария"
"phone0"="+79031234567"
"operator0"="БИЛАЙН"
"name1"=Пётр
"phone1"="+79161234567"
"operator1"="МТС"

EOF
crlf <<'EOF' | iconv -f UTF-8 -t CP1251 > text-count.zvrk
REGEDIT4

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"ItemsCount"="1"
"name0"="Мария"
"phone0"="+79031234567"
"operator0"="БИЛАЙН"

EOF
crlf <<'EOF' > no-book.zvrk
REGEDIT4

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK]
"proxyaddr"="evil.example.net"

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK\Sub]
"ItemsCount"=dword:00000001

EOF

#!/usr/bin/env bash
# Writes the exchange-file fixtures byte for byte: the text is typed here in UTF-8 with LF line
# ends and turned into what the Windows registry editor writes (CRLF; code page 1251 for
# REGEDIT4, UTF-16LE with a byte order mark for version 5.00). Run it from this folder.
set -euo pipefail

crlf() { sed 's/$/\r/'; }

# The editor's /ea export of the book key: header, a blank line before each section, values in
# creation order, subkeys after their parent sorted by name, long hex data wrapped after the
# comma that reaches column 77, and a blank line at the end.
crlf <<'EOF' | iconv -f UTF-8 -t CP1251 > export4.reg
REGEDIT4

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"ItemsCount"=dword:00000002
"name0"="Борис \"Бритва\" Петров"
"phone0"="+79161234567"
"operator0"="МТС"
"name1"="C:\\Книги\\Ёлка"
"phone1"=""
"operator1"="МегаФон - Москва"
"BookLastNameSelect"="Борис \"Бритва\" Петров"

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK\alpha]

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK\Extra]
@="По умолчанию"
"Count"=dword:ffffffff
"Blob"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\
  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,\
  2f,30,31,32,33,34,35,36,37,38,39,3a,3b
"Path"=hex(2):25,54,45,4d,50,25,5c,cf,e0,ef,ea,e0,00
"List"=hex(7):61,00,ff,00,00

EOF

# A Unicode export as the editor writes it, with a deletion of each kind and a section of
# another root, which this registry passes over.
{ printf '\xff\xfe'; crlf <<'EOF' | iconv -f UTF-8 -t UTF-16LE; } > unicode5.reg
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Orvanta\ZVRK\BOOK]
"ItemsCount"=dword:00000001
"name0"="Анна \"Ёлка\" C:\\dir"
"phone0"="+79031234567"
"operator0"="БИЛАЙН"
"Greek"="Ωmega"
@="по умолчанию"
"Gone"=-

[hkey_current_user\Software\Orvanta\ZVRK\BOOK\Sub]
"Path"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00
"List"=hex(7):61,00,00,00,1f,04,00,00,00,00
"Raw"=hex:de,ad,\
  be,ef

[-HKEY_CURRENT_USER\Software\Old]

[HKEY_LOCAL_MACHINE\Software\Other]
"x"="y"

EOF

# Lines the editor passes over, between lines it takes.
crlf <<'EOF' | iconv -f UTF-8 -t CP1251 > invalid-lines.reg
REGEDIT4
"orphan"="a value before any key"

[HKEY_CURRENT_USER\Software\Test]
"good1"="один"
this line is no registry line
"long"=dword:123456789
"unclosed"="no closing quote
"good2"=dword:0000002a
"badhex"=hex:01,zz,03
"noequals"
; a comment is not an invalid line
"good3"=hex:01,02,\
  03,04
"trailing"="text" junk
"unknown"=qword:1
[ HKEY_CURRENT_USER\Software\Bad]
"broken"=hex:01,\
"good4"="still in Test"
EOF

# A text file that is not a registry file, and binary junk.
crlf <<'EOF' > wrong-header.reg
REGEDIT5

[HKEY_CURRENT_USER\Software\Test]
"x"="y"
EOF
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x06\x00\x00\x00\x1f\xf3\xffa' > junk.reg

#!/usr/bin/env python3
"""An installer of the real program with two languages, English and "Testish", made with the project's packer:

    make_language_installer.py SOURCE_ROOT OUTPUT RAVO_EXE CODEC_LIBRARY

Testish is English with "[xx] " before every installer text and before the Welcome page's names, so
that a window shows which language it was started in.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(sys.argv[1], 'cmake'))
import language_files  # noqa: E402
import pack_installer as packer  # noqa: E402

MODULES = [('kxcore', 'core/kxcore.texts'), ('kxgui', 'gui/kernel/kxgui.texts'), ('kxmm', 'mm/kxmm.texts'),
           ('kxnet', 'app/kxnet.texts'), ('kxin', 'app/kxin.texts'), ('ravo', 'app/ravo.texts')]
# The texts marked in Testish, by module (None: every text).
MARKED = {'kxin': None, 'ravo': {'Welcome', 'KindWelcome'}}


def slot_ids(path):
    with open(path, encoding='utf-8') as f:
        return [m.group(1) for m in map(language_files.SLOT.match, f) if m]


def language_entries(root):
    listing = b'<?xml version="1.0" encoding="windows-1252"?>\n<Languages>\n'
    files = []
    for name, code in (('English', 'en'), ('Testish', 'xx')):
        listing += b'  <Lang name="%s" show="%s" codepage="1252">\n' % (name.encode(), name.encode())
        for module, source in MODULES:
            path = os.path.join(root, source)
            texts = language_files.read_texts(path)
            if code == 'xx' and module in MARKED:
                marked = MARKED[module]
                texts = [b'[xx] ' + t if marked is None or i in marked else t for i, t in zip(slot_ids(path), texts)]
            bin_name = '%s_%s.bin' % (code, module)
            files.append(('file', bin_name, language_files.language_file(texts)))
            listing += b'    <File module="%s" bin="%s"/>\n' % (module.encode(), bin_name.encode())
        listing += b'  </Lang>\n'
    listing += b'</Languages>\n'
    return [('enter', 'Data'), ('enter', 'lang'), ('file', 'lang.xml', listing)] + files + [('leave',), ('leave',)]


def main():
    root, output, program, codec = sys.argv[1:5]
    entries = language_entries(root) + [('file', os.path.basename(codec), codec)]
    record = {'folderName': 'RavoLanguages', 'runFileName': 'ravo.exe', 'exeName': 'ravo.exe'}
    with open(program, 'rb') as f:
        data = packer.build(f.read(), entries, record)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    language_files.write_if_changed(output, data)


if __name__ == '__main__':
    main()

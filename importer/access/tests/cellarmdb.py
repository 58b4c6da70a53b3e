#!/usr/bin/env python3
"""Access cellars for the converter's tests, made at test time with jet4write.

A case named "jet3-..." is the same case written as a Jet 3 (Access 97) file, its text in code page
1252. Adds what the writer lacks: rows deleted (offset flag 0x8000, bytes left in place) and rows moved by
an update (flag 0x4000 and a 4-byte pointer, row number then page, to the row's new place on a page
of its own, where it is flagged deleted so that a plain scan passes it), Currency columns, and
damage done after writing.

usage: cellarmdb.py CASE OUT.mdb [CARDS MOVEMENTS]
"""
import datetime as dt
import struct
import sys

import jet4write as j

j.TYPES['money'] = j.T_MONEY
C = j.Column


def schede_columns(types=None):
    types = types or {}
    cols = [C('ID', 'long', autonumber=True)]
    for name, size in [('Codice', 13), ('Descrizione', 50), ('Composizione', 50), ('Anno', 4), ('Gradi', 5),
                       ('Produttore', 50), ('Fornitore', 50), ('Zona', 50), ('Regione', 50), ('Gruppo', 50),
                       ('Tipologia', 50), ('Capacita', 50), ('Collocazione', 10)]:
        cols.append(C(name, 'text', size))
    for name in ['Quantita', 'Prezzo_Acq', 'Ricarico', 'Prezzo_Ven', 'Prezzo_Bic']:
        cols.append(C(name, types.get(name, 'double')))
    cols += [C('Incarta', 'bool'), C('Ultimo_carico', 'datetime'), C('Scadenza', 'datetime'),
             C('Scorta', types.get('Scorta', 'double')), C('Degustazione', 'text', 100)]
    for name in ['Punti1', 'Punti2', 'Punti3']:
        cols.append(C(name, types.get(name, 'double')))
    cols.append(C('Note', types.get('Note', 'text'), 100))
    return cols


def giornale_columns():
    return [C('ID', 'long', autonumber=True), C('Causale', 'text', 1), C('Data', 'datetime'),
            C('Codice', 'text', 13), C('Descrizione', 'text', 50), C('Anno', 'text', 4),
            C('Quantita', 'double'), C('Prezzo_acq', 'double'), C('Prezzo_ven', 'double')]


def card(i):
    return [None, '80%05d' % i, 'Vino n. %d' % i, 'Nebbiolo', str(1990 + i % 30), '13,5', 'Produttore %d' % (i % 7),
            'Fornitore', 'Langhe', 'Piemonte', 'Rossi', 'DOCG', '0,75', 'A%d' % (i % 9),
            float(i % 48), 7.5 + i % 30, 2.0, 15.0 + i % 30, 3.5, i % 2 == 1, dt.datetime(2003, 1 + i % 12, 1 + i % 28),
            None if i % 5 == 0 else dt.date(2010 + i % 15, 1 + i % 12, 1 + i % 28), 6.0, 'Profumo intenso',
            float(i % 10), 0.0, 1.0, 'Nota %d' % i]


def movement(i):
    return [None, 'S' if i % 3 else 'C', dt.date(2000 + i % 20, 1 + i % 12, 1 + i % 28), '80%05d' % (i % 1000),
            'Vino n. %d' % (i % 1000), str(1990 + i % 30), float(-(1 + i % 6) if i % 3 else 12), 7.5, 13.5]


def special_cards():
    """Values that catch decoding faults, with their IDs kept."""
    rows = []
    r = card(1); r[0] = 7
    r[2] = 'Citt\u00e0 \u20ac 5 \u2013 R\u00f6d'            # compressed text with a two-byte stretch
    # Never compressed in Jet 4; Jet 3 has one byte per character in code page 1252.
    r[3] = 'Gr\u00fcner \u00abV\u00e9ltliner\u00bb \u0152\u2030' if j.JET3 else '\u4e2d\u6587'
    r[14] = 0.30000000000000004
    r[15] = 32.5
    r[20] = dt.datetime(1899, 12, 29, 6, 0, 0)                 # before the epoch, time still forward
    r[21] = dt.datetime(1600, 2, 29, 23, 59, 59)
    r[19] = True
    r[27] = ''                                                 # empty text
    rows.append(r)
    r = card(2); r[0] = 9
    r[1] = None                                                # missing text
    r[14] = None                                               # missing number
    r[19] = False
    r[20] = dt.datetime(1899, 12, 30, 12, 0, 0)
    r[21] = dt.datetime(9999, 12, 31, 23, 59, 59)
    rows.append(r)
    return rows


def long_memo():
    return ''.join('Riga %d \u00e8 \u20ac \u2013 ' % k for k in range(700))


def build(case, cards, movements):
    types = {}
    if case == 'types':
        types = {'Prezzo_Acq': 'money', 'Punti1': 'single', 'Punti2': 'int', 'Punti3': 'byte', 'Scorta': 'long',
                 'Note': 'memo'}
    sc = schede_columns(types)
    card_rows = special_cards() + [card(i) for i in range(3, 3 + cards)]
    if case == 'types':
        card_rows[0][15] = 12.3456                                 # Currency
        card_rows[0][24] = 0.3                                     # Single
        card_rows[0][25] = -2                                      # Integer
        card_rows[0][26] = 200                                     # Byte
        card_rows[0][22] = 7                                       # Long
        card_rows[0][27] = 'Memo \u00e8 ' + 'x' * 90
        # A memo column the cellar does not have, one value over several pages of long values.
        sc.append(C('Storia', 'memo'))
        for k, r in enumerate(card_rows):
            r.append(long_memo() if k == 2 else None)
        for r in card_rows:
            for k, c in enumerate(sc):
                if c.type in (j.T_INT, j.T_BYTE, j.T_LONG) and r[k] is not None:
                    r[k] = int(r[k])
    mov_rows = [movement(i) for i in range(movements)]
    conf = [[1.8]]
    conf_cols = [C('Ricarico', 'double')]
    if case == 'duplicate-id':
        card_rows[1][0] = 7
    if case == 'bad-causale':
        mov_rows[1][1] = 'X'
    if case == 'bad-date':
        card_rows[2][21] = -700000.0                               # day number before year 1
    if case == 'late-date':
        mov_rows[5][2] = 2958466.0                                 # 10000-01-01, a day after the last
    if case == 'wrong-type':
        sc[15] = C('Prezzo_Acq', 'text', 10)
        card_rows = [r[:15] + ['7,5'] + r[16:] for r in card_rows]
    if case == 'missing-column':
        idx = [c.name for c in sc].index('Note')
        sc = sc[:idx] + sc[idx + 1:]
        card_rows = [r[:idx] + r[idx + 1:] for r in card_rows]
    if case == 'extra-column':
        sc.append(C('Colore', 'text', 10))
        card_rows = [r + ['rosso'] for r in card_rows]
    tables = [j.Table('Configurazione', conf_cols, conf), j.Table('Schede', sc, card_rows)]
    if case != 'missing-table':
        tables.append(j.Table('Giornale', giornale_columns(), mov_rows))
    tables += [j.Table('Stampe', [C('ID', 'long', autonumber=True), C('Stampa', 'text', 30), C('Ordine', 'int'),
                                  C('Tracciato', 'text', 30), C('Ordinamento', 'text', 1), C('Selezione', 'text', 1)],
                       [[None, '[STAMPA_SCHEDE]', 1, 'schede.frf', '*', 'C'],
                        [None, '[STAMPA_GIORNALE]', 2, 'giornale', 'G', 'G']]),
               j.Table('Indici', [C('ID', 'long', autonumber=True), C('Indice', 'text', 30), C('Ordine', 'text', 60)],
                       [[None, '[ORD_DESCRIZIONE]', '[Descrizione]']])]
    return tables


def write(path, tables, deleted, moved, props=None):
    """write_mdb with deleted and moved rows: deleted/moved map a table name to row indexes; props
    a table name to the bytes of its catalogue row's property column (LvProp)."""
    props = props or {}
    pages = {0: j.header_page(dt.datetime(2024, 1, 1))}
    nxt = 4
    # Memo values too long for a row go to pages of long values, first in the file.
    for t in tables:
        for r in t.rows:
            for c in t.columns:
                v = r[c.num]
                if c.type != j.T_MEMO or not isinstance(v, str) or len(v) <= 1000:
                    continue
                data = j.encode_jet3(v) if j.JET3 else j.encode_text(v, len(v) <= 1024)
                ref, lvals = j.long_value(nxt, data)
                for p in lvals:
                    pages[nxt] = p
                    nxt += 1
                r[c.num] = ref
    layout = []
    for t in tables:
        auto = [c for c in t.columns if c.autonumber]
        counter = 1
        enc = []
        for r in t.rows:
            r = list(r)
            for c in auto:
                if r[c.num] is None:
                    r[c.num] = counter
                counter = max(counter, r[c.num] + 1)
            enc.append(t.pack_row(r))
        gone = deleted.get(t.name, set())
        away = moved.get(t.name, set())
        tdef = nxt
        # Moved rows leave a 4-byte pointer behind; their bytes go to pages after the others.
        placed = [b'\0\0\0\0' if i in away else r for i, r in enumerate(enc)]
        main = j.data_pages(tdef, placed)
        where = []                                   # (page index, row on page) of each placed row
        head = j.ROW_COUNT_AT + 2
        used = head; page = 0; count = 0
        for r in placed:
            if used + len(r) + 2 > j.PG or count == j.MAX_ROWS_PER_PAGE:
                page += 1; used = head; count = 0
            where.append((page, count)); used += len(r) + 2; count += 1
        moved_rows = [enc[i] for i in sorted(away)]
        extra = j.data_pages(tdef, moved_rows) if moved_rows else []
        first = tdef + 1
        all_pages = [bytearray(p) for p in main + extra]
        # Where each moved row went, on the extra pages.
        targets = {}
        used = head; page = len(main); count = 0
        for i, r in zip(sorted(away), moved_rows):
            if used + len(r) + 2 > j.PG or count == j.MAX_ROWS_PER_PAGE:
                page += 1; used = head; count = 0
            targets[i] = (first + page, count); used += len(r) + 2; count += 1
        for i in range(len(enc)):
            p, row = where[i]
            off = struct.unpack_from('<H', all_pages[p], head + 2 * row)[0]
            flag = 0
            if i in gone:
                flag = 0x8000
            if i in away:
                pg, r = targets[i]
                struct.pack_into('<I', all_pages[p], off, (pg << 8) | r)
                flag = 0x4000
            struct.pack_into('<H', all_pages[p], head + 2 * row, off | flag)
        for p in range(len(main), len(all_pages)):
            n = struct.unpack_from('<H', all_pages[p], j.ROW_COUNT_AT)[0]
            for row in range(n):
                off = struct.unpack_from('<H', all_pages[p], head + 2 * row)[0]
                struct.pack_into('<H', all_pages[p], head + 2 * row, off | 0x8000)
        for k, p in enumerate(all_pages):
            pages[first + k] = bytes(p)
        dps = list(range(first, first + len(all_pages)))
        live = len(enc) - len(gone)
        layout.append((t, tdef, dps, live, counter if auto else 0))
        nxt = first + len(all_pages)
    msys = j.Table('MSysObjects', [j.Column(*c) for c in j.MSYS_COLUMNS], system=True)
    cdate = j.access_date(dt.datetime(2024, 1, 1))
    mrows = [[0x0F000000, 0x0F000000, 'Tables', 3, cdate, cdate, None, 0x80000000] + [None] * 9,
             [2, 0x0F000000, 'MSysObjects', 1, cdate, cdate, None, 0x80000000] + [None] * 9]
    for t, tdef, _, _, _ in layout:
        lvprop = props.get(t.name)
        if isinstance(lvprop, tuple):               # ('page', bytes): on a page of long values
            lvprop, lvals = j.long_value(nxt, lvprop[1], chained=False)
            pages[nxt] = lvals[0]
            nxt += 1
        elif lvprop is not None:                    # an OLE value kept in the row itself
            lvprop = struct.pack('<II4x', len(lvprop) | 0x80000000, 0) + lvprop
        mrows.append([tdef, 0x0F000000, t.name, 1, cdate, cdate, None, 0] + [None] * 6 + [lvprop, None, None])
    mdps = j.data_pages(2, [msys.pack_row(r) for r in mrows])
    for i, p in enumerate(mdps):
        pages[nxt + i] = p
    layout.insert(0, (msys, 2, list(range(nxt, nxt + len(mdps))), len(mrows), 0))
    nxt += len(mdps)
    map_rows = []
    for t, tdef, dps, nrows, autonext in layout:
        lo, hi = min(dps), max(dps)
        if hi - lo < 64 * 8:
            used_map = j.map_row_type0(lo, dps)
        else:
            bits = (j.PG - 4) * 8; ptrs = [0] * 17
            for k in range(lo // bits, hi // bits + 1):
                bm = bytearray(j.PG); bm[0:2] = b'\x05\x01'
                for p in dps:
                    if k * bits <= p < (k + 1) * bits:
                        bm[4 + (p - k * bits) // 8] |= 1 << ((p - k * bits) % 8)
                pages[nxt] = bytes(bm); ptrs[k] = nxt; nxt += 1
            used_map = b'\x01' + struct.pack('<17I', *ptrs)
        map_rows += [used_map, j.map_row_type0(0, [])]
    mp = j.data_pages(0, map_rows)
    pages[3] = mp[0]
    for i, (t, tdef, dps, nrows, autonext) in enumerate(layout):
        pages[tdef] = j.tdef_page(t, nrows, (3 << 8) | (2 * i), (3 << 8) | (2 * i + 1), autonext)
    pages[1] = j.data_pages(1, [j.map_row_type0(0, []), j.map_row_type0(0, [])])[0]
    with open(path, 'wb') as f:
        for n in range(nxt):
            f.write(pages[n])
    return {t.name: (tdef, dps, nrows) for t, tdef, dps, nrows, _ in layout}


def damage(path, case, info):
    data = bytearray(open(path, 'rb').read())
    tdef, dps, nrows = info['Giornale'] if 'Giornale' in info else info['Schede']
    if case == 'truncated':
        data = data[:len(data) - j.PG // 2]
    elif case == 'truncated-pages':
        data = data[:dps[len(dps) // 2] * j.PG]                        # whole pages, half the journal gone
    elif case == 'garbage-page':
        page = dps[0]
        for k in range(8, j.PG):
            data[page * j.PG + k] = (k * 37 + 11) & 0xFF
    elif case == 'row-count':
        struct.pack_into('<I', data, tdef * j.PG + (12 if j.JET3 else 16), nrows + 5)
    elif case == 'empty-usage-map':
        # The journal's usage map row made zero bytes long.
        t_index = list(info).index('Giornale')
        base = 3 * j.PG
        row = 2 * t_index
        head = j.ROW_COUNT_AT + 2
        prev = j.PG if row == 0 else struct.unpack_from('<H', data, base + head + 2 * (row - 1))[0]
        struct.pack_into('<H', data, base + head + 2 * row, prev)
    elif case == 'not-access':
        data[4:19] = b'Something else!'
    elif case == 'newer':
        data[0x14] = 2
    open(path, 'wb').write(bytes(data))


def main():
    case, out = sys.argv[1], sys.argv[2]
    if case.startswith('jet3-'):
        j.use_jet3()
        case = case[len('jet3-'):]
    cards = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    movements = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    tables = build(case, cards, movements)
    deleted, moved = {}, {}
    if case in ('deleted-moved', 'types'):
        deleted = {'Schede': {3, 5}, 'Giornale': {0, 10, movements - 1}}
        moved = {'Schede': {4, 6}, 'Giornale': {2, movements - 2}}
    props = {}
    if case in ('zero-property', 'zero-property-page'):
        # Property records of the journal: a header, then a record claiming a length of 0 (the library
        # never gets past it); in the catalogue row, or on a page of long values.
        record = (b'KKD\0' if j.JET3 else b'MR2\0') + struct.pack('<IH', 0, 1) + b'\0' * 16
        props = {'Giornale': record if case == 'zero-property' else ('page', record)}
    info = write(out, tables, deleted, moved, props)
    damage(out, case, info)


if __name__ == '__main__':
    main()

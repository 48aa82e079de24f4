-- A print history as the program wrote it through Qt's SQLite driver (the
-- schema and the values as that version bound them: times as ISO text with
-- milliseconds, the template's content as a blob or NULL for the built-in
-- layout, each letter's fields as compact JSON). Written by hand from that
-- version's statements; the tests load it with sqlite3_exec.
PRAGMA journal_mode = WAL;
CREATE TABLE IF NOT EXISTS stampe ( id INTEGER PRIMARY KEY, data_ora TEXT NOT NULL, documento INTEGER NOT NULL, modello TEXT NOT NULL, modello_hash TEXT NOT NULL, modello_contenuto BLOB, stampante TEXT NOT NULL, carta_larghezza REAL, carta_altezza REAL, orizzontale INTEGER, margine_sinistro REAL, margine_destro REAL, margine_alto REAL, margine_basso REAL, lettere INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lettere ( stampa INTEGER NOT NULL REFERENCES stampe(id) ON DELETE CASCADE, posizione INTEGER NOT NULL, destinatario TEXT, num_raccomandata TEXT, campi TEXT NOT NULL, PRIMARY KEY (stampa, posizione));
CREATE INDEX IF NOT EXISTS stampe_data ON stampe(data_ora);
INSERT INTO stampe VALUES (1, '2025-03-04T09:30:15.250', 1, '/programma/AvvisoRicevimentoMittente.fr3',
  '415311c3e62b01ffcf1465b5be07c19bb7ab12630b04f29123a24306a7e0b4c7', x'3C546672785265706F72742F3E', 'Ufficio-HP',
  297.0, 210.0, 1, -3.5, 0.0, 50.0, 0.0, 2);
INSERT INTO stampe VALUES (2, '2025-03-05T16:02:00.000', 3, '', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855',
  NULL, '/home/ufficio/Distinta 05-03-2025.pdf', 210.0, 297.0, 0, 10.0, 10.0, 10.0, 10.0, 1);
INSERT INTO lettere VALUES (1, 0, 'Società Rossi', 'RA111IT',
  '{"AR":true,"AssegnoEuro":12.34,"DataSpedizione":"2025-03-04","Destinatario":"Società Rossi","NumRaccomandata":"RA111IT","RecId":1}');
INSERT INTO lettere VALUES (1, 1, 'Verdi_Luca', 'RA333IT',
  '{"AR":false,"DataSpedizione":"2025-03-04","Destinatario":"Verdi_Luca","NumRaccomandata":"RA333IT","RecId":2}');
INSERT INTO lettere VALUES (2, 0, 'Bianchi 100% srl', '',
  '{"Destinatario":"Bianchi 100% srl","RecId":1}');

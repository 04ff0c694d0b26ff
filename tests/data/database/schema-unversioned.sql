-- A library written before the schema had a version: nine columns, no location.
CREATE table Photos (ID INTEGER PRIMARY KEY NOT NULL, Locked INTEGER, States BLOB, SaveState INTEGER DEFAULT 0, Height INTEGER DEFAULT 0, Width INTEGER DEFAULT 0,GeoTag text, column5 INTEGER DEFAULT 0, column6 BLOB);
CREATE TABLE PhotoTagID ( PhotoID INTEGER REFERENCES Photos, TagID INTEGER REFERENCES Tags);
CREATE TABLE Tags (TagID INTEGER PRIMARY KEY AUTOINCREMENT, Tag text UNIQUE);
CREATE TRIGGER DeletePhotoFromPhotoTagID AFTER DELETE ON Photos BEGIN DELETE FROM PhotoTagID WHERE PhotoID=OLD.ID; END;
INSERT INTO Photos (ID,Locked,States,SaveState,Height,Width,column5) VALUES (5,1,X'0200000002000000',2,640,854,0);
INSERT INTO Photos (ID,Locked,States,SaveState,Height,Width,column5) VALUES (9,0,NULL,2,0,0,1);
INSERT INTO Tags (Tag) VALUES ('Family');
INSERT INTO PhotoTagID (PhotoID,TagID) VALUES (5,1);

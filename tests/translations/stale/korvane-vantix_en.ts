<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>kv::MainWindow</name>
    <message>
        <source>A text no source has</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

# Three layers for scripts/check-layers' own test; Classes/Model/Record.h reaches up once.
pelmo_module(Platform/Foundation)
pelmo_module(Classes/Model USES Platform/Foundation)
pelmo_module(Classes/AppShell USES Classes/Model)

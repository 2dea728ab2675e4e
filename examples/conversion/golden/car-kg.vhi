^form vis_combined
^reformat fold
^global HCURBRP
0.00000000
^global HCURBFP
0.00000000
^global HCURBRW
0
^global HCURBFW
0
^global HCURBTOT
0
^global HLINUNIT
mm
^global HENGINER
CAE vehicle dynamics                                                            
^global VEHMAKE
Vosk
^global HTESTDAT
2020-02-24                                                                      
^global VEHNUM
CAE_Tag                                                                         
^field VEHNUM
CAE_Tag
^field VEHMODEL
Sample sedan 2.0                                                                
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field STGRTYPE
rack and pinion                                                                 
^field FSUSPTYP
strut                                                                           
^field RSUSPTYP
multi-link                                                                      
^field HLINUNIT
mm
^field HFTRACK
 1580.00
^field HRTRACK
 1590.00
^field HWHLBASE
 2800.00
^field HIPPNT
H-point per design sheet                                                        
^field AVGSTRRAT
16.0                                                                            
^field HWTUNITS
kg
^field HTESTLF
  448.47
^field HTESTRF
  447.86
^field HTESTLR
  352.31
^field HTESTRR
  351.90
^field HCURBTOT
0
^field HCURBFW
0
^field HCURBRW
0
^field HCURBFP
0.00000000
^field HCURBRP
0.00000000
^field HTESTTOT
 1600.55
^field HTESTFW
  896.33
^field HTESTRW
  704.22
^field HTESTFP
56.00
^field HTESTRP
44.00
^field CONFIGDESC
Design load, two occupants                                                      
^field VEHDESC
SEDAN-20                                                                        
^field VEHCONFI
^field DTCONF
^field DTCONF
^page 2
^field VEHNUM
CAE_Tag
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field STWHLTYP
CAE
^field VYTYP
CAE
^field HLINUNIT
mm
^field LFPOTWC
wheel centre, left front                                                        
^field RFPOTWC
wheel centre, right front                                                       
^field LRPOTWC
wheel centre, left rear                                                         
^field RRPOTWC
wheel centre, right rear                                                        
^field CONFIGDESC
Design load, two occupants                                                      
^field VEHDESC
SEDAN-20                                                                        
^field VEHMODEL
Sample sedan 2.0                                                                
^page 3
^field VEHNUM
CAE_Tag
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field HLINUNIT
mm
^field PLATFAX
rig platform                                                                    
^field FVXFAX
front axle fixture                                                              
^field LFHFAX
LF hub fixture                                                                  
^field LFHWC
LF hub to wheel centre                                                          
^field LRHFAX
LR hub fixture                                                                  
^field LRHWC
LR hub to wheel centre                                                          
^field RFHFAX
RF hub fixture                                                                  
^field RFHWC
RF hub to wheel centre                                                          
^field RRHFAX
RR hub fixture                                                                  
^field RRHWC
RR hub to wheel centre                                                          
^field RVXFAX
rear axle fixture                                                               
^field FVXVC
front axle, vehicle coordinates                                                 
^field RVXVC
rear axle, vehicle coordinates                                                  
^field VEHMODEL
Sample sedan 2.0                                                                
^field VEHYEAR
^field HTONUM
^field VEHPROTO
^field HTECH
^field VEHPROG
^field VEHVIN
^field CONFIGDESC
Design load, two occupants                                                      
^field VEHDESC
SEDAN-20                                                                        
^field VEHCLASS
^field VEHCONFI
^field OTHR
^field OTHRNAME
^field CHFAX
0
^field CHVC
0
^field HREQUEST
^field HTESTLOC
^page 5
^field VEHNUM
CAE_Tag
^field HTESTDAT
2020-02-24                                                                      
^field VEHMAKE
Vosk
^field HENGINER
CAE vehicle dynamics                                                            
^field HLINUNIT
mm
^field CONFIGDESC
Design load, two occupants                                                      
^field VEHDESC
SEDAN-20                                                                        
^field VEHMODEL
Sample sedan 2.0                                                                
^field LFTOECB
^field LFCAMCB
^field LFCASCB
^field LFKPICB
^field RFTOECB
^field RFCAMCB
^field RFCASCB
^field RFKPICB
^field LRTOECB
^field LRCAMCB
^field RRTOECB
^field RRCAMCB
^field LFTOETST
 0.0500
^field LFCAMTST
-0.5500
^field LFCASTST
 4.4500
^field LFKPITST
12.7000
^field RFTOETST
 0.0500
^field RFCAMTST
-0.6500
^field RFCASTST
 4.5500
^field RFKPITST
12.9000
^field LRTOETST
 0.1000
^field LRCAMTST
-1.1500
^field RRTOETST
 0.1000
^field RRCAMTST
-1.2500
^field LFSLRTEST
311.200
^field RFSLRTEST
311.800
^field LRSLRTEST
312.100
^field RRSLRTEST
311.900
^field HFTRACK
^field HRTRACK
^field AVGTRACKOP
^field LWBASEOP
^field RWBASEOP
^field HWHLBASE
^field FTRACKRIG
 1580.00
^field RTRACKRIG
 1590.00
^field AVGTRACKRIG
 1585.00
^field LWBASERIG
 2801.20
^field RWBASERIG
 2798.80
^field AVGWBRIG
 2800.00
^field LFSWL
^field LFWPTO
^field LFFCX
^field LFFCY
^field LFFCZ
^field RFSWL
^field RFWPTO
^field RFFCX
^field RFFCY
^field RFFCZ
^field LRWPTO
^field LRFCX
^field LRFCY
^field LRFCZ
^field RRWPTO
^field RRFCX
^field RRFCY
^field RRFCZ
